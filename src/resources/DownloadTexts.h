// The labels of the two download windows: the Downloads window and the download-continue dialog.
#pragma once

namespace text {

namespace downloads {
inline constexpr const char* kCaption = "Downloads";
inline constexpr const char* kHide = "&Hide";
inline constexpr const char* kAbort = "&Abort Downloads";
inline constexpr const char* kList = "Downloads";
}  // namespace downloads

namespace download_continue {
inline constexpr const char* kCaption = "Downloading data...";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";
inline constexpr const char* kStatus = "Download status";
}  // namespace download_continue

}  // namespace text
