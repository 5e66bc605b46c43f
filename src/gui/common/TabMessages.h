#pragma once

// What the main window tells every search tab and the watch list tab at
// once (BroadcastToTabs); each tab's HandleTabMessage acts on the ones it knows.
namespace TabMessage {
// The gallery's thumbnail border changed; wParam: the new size in pixels.
inline constexpr int ThumbsBorderChanged = 1801;
// The browser was undocked (wParam 1) or docked again (wParam 0).
inline constexpr int BrowserDocked = 1802;
}  // namespace TabMessage
