/*
 * Defines the stop-all-downloads flag; it starts cleared, so nothing aborts.
 */
#include "model/AbortFlag.h"

std::atomic<bool> g_bAbortDownloads{false};
