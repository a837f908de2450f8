#pragma once

#include <memory>
#include <optional>

// Whether the pointer's left button is held anywhere on the desktop, asked
// of the X server ($DISPLAY, on a connection of its own) when needed: the
// drop grid looks while a drag from another application goes on.
class PointerButtons {
public:
    PointerButtons();
    ~PointerButtons();
    PointerButtons(const PointerButtons&) = delete;
    PointerButtons& operator=(const PointerButtons&) = delete;

    // None without a display.
    std::optional<bool> leftHeld();

private:
    struct Connection;
    std::unique_ptr<Connection> m_x;
};
