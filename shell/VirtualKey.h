#pragma once

class QKeyEvent;

// The Windows virtual-key code of a Qt key event, as the calculator's key-down handlers take
// it (Enter 13, F2 113). Keys without a counterpart give 0.
int windowsVirtualKey(const QKeyEvent& event);
