// The request to stop every running download.
#pragma once

#include <atomic>

// Set on the user-interface thread by the Abort command; read without a lock by the download threads and
// by the quotation store; withdrawn when no item is updating any more and when the document closes.
extern std::atomic<bool> g_bAbortDownloads;
