// Watches the panel window on an X screen without a compositor, a frame every
// few milliseconds, and counts the black pixels it shows where it draws
// nothing (see OutlineSampler). Optional XTest input makes changes happen at
// given seconds from the moment the window is found.
//
//   bench_outline_frames [--display=:N] [--seconds=10] [--interval=16] [--title=Quelby]
//                        [--save=DIR] [--verbose] [--key=SECONDS]... [--click=SECONDS:X,Y]...
//                        [--move=SECONDS:X,Y]...
//
// --verbose prints a FRAME line for every frame (with how many pixels the window draws).
// --key presses Super+Space (the palette key). Prints a FRAME line for each
// frame with faults (in the server's state) or black on the screen where the
// window draws nothing, and a summary line; exits 1 when any frame had a fault.
#include "OutlineSampler.h"

#include <QDir>
#include <QImage>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// One timed XTest action: at is seconds after the window is found, and x and y are root-window
// coordinates that only click and move use; key inputs leave them at 0.
struct Input {
    enum class Kind { key, click, move } kind;
    double at = 0;
    int x = 0, y = 0;
};

// Returns the text after "--name=" only when the argument starts with that exact prefix (rfind at
// position 0 is a starts-with test); "--seconds" without "=" gives nullopt, and "--title=" gives
// an empty string rather than nullopt.
std::optional<std::string> valueOf(const std::string& argument, const char* name)
{
    const std::string prefix = std::string("--") + name + "=";
    if (argument.rfind(prefix, 0) != 0)
        return std::nullopt;
    return argument.substr(prefix.size());
}

// "SECONDS:X,Y"
std::optional<Input> pointerInput(Input::Kind kind, const std::string& text)
{
    // Input{kind} zeroes the other fields, and sscanf must fill all three: "2.5:100,40" gives at
    // 2.5, x 100, y 40, while "2.5:100" fills two and is rejected.
    Input input{kind};
    if (std::sscanf(text.c_str(), "%lf:%d,%d", &input.at, &input.x, &input.y) != 3)
        return std::nullopt;
    return input;
}

// Fetches the keyboard mapping for the server's whole keycode range and scans every keysym column
// of each keycode, returning the first keycode that carries the keysym, or 0 when none does or the
// reply is missing; with keycodes 8 to 255, count is 248.
xcb_keycode_t keycodeOf(xcb_connection_t* c, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr);
    xcb_keycode_t found = 0;
    if (map) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        // The outer loop also tests !found, because the inner break only leaves the column loop.
        for (int code = 0; code < count && !found; ++code)
            for (int i = 0; i < map->keysyms_per_keycode; ++i)
                if (syms[code * map->keysyms_per_keycode + i] == keysym) {
                    found = xcb_keycode_t(setup->min_keycode + code);
                    break;
                }
        // The reply is allocated by xcb and belongs to the caller, so it is released with free.
        std::free(map);
    }
    return found;
}

// Sends one scheduled action through XTest at the server's current time, then flushes so it
// reaches the server before the next sample.
void send(xcb_connection_t* c, xcb_window_t root, const Input& input)
{
    switch (input.kind) {
    case Input::Kind::key: {
        // The keycodes are looked up again on every key input; the presses and releases nest so
        // the server sees the second key while the first is held.
        const xcb_keycode_t super = keycodeOf(c, 0xffeb), space = keycodeOf(c, 0x20);
        xcb_test_fake_input(c, XCB_KEY_PRESS, super, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_PRESS, space, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, space, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, super, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        break;
    }
    case Input::Kind::move:
        // XTest reads detail 0 on a motion event as an absolute move to x,y on the given root
        // window; the coordinates are narrowed to the 16-bit X range.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(input.x),
                            std::int16_t(input.y), 0);
        break;
    case Input::Kind::click:
        // A click first moves the pointer, so button 1 is pressed and released at the requested
        // point.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, std::int16_t(input.x),
                            std::int16_t(input.y), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        break;
    }
    xcb_flush(c);
}

} // namespace

int main(int argc, char** argv)
{
    // The display defaults to DISPLAY, or to an empty name when it is unset.
    std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    double seconds = 10;
    int interval = 16;
    std::string title = "Quelby";
    std::string saveTo;
    bool verbose = false;
    std::vector<Input> inputs;
    // Each argument must match one option or the run stops with exit code 2; a malformed --click
    // or --move value leaves input empty, so it falls through to the unknown-argument branch.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        std::optional<Input> input;
        if (auto v = valueOf(a, "display"))
            display = *v;
        else if (auto v = valueOf(a, "seconds"))
            seconds = std::atof(v->c_str());
        else if (auto v = valueOf(a, "interval"))
            interval = std::max(1, std::atoi(v->c_str()));
        else if (auto v = valueOf(a, "title"))
            title = *v;
        else if (a == "--verbose")
            verbose = true;
        else if (auto v = valueOf(a, "save"))
            saveTo = *v;
        else if (auto v = valueOf(a, "key"))
            inputs.push_back({Input::Kind::key, std::atof(v->c_str())});
        else if (auto v = valueOf(a, "click"); v && (input = pointerInput(Input::Kind::click, *v)))
            inputs.push_back(*input);
        else if (auto v = valueOf(a, "move"); v && (input = pointerInput(Input::Kind::move, *v)))
            inputs.push_back(*input);
        else {
            std::fprintf(stderr, "unknown argument: %s\n", a.c_str());
            return 2;
        }
    }
    // Sorting by time lets the sampling loop send inputs with one forward index.
    std::sort(inputs.begin(), inputs.end(), [](const Input& a, const Input& b) { return a.at < b.at; });

    OutlineSampler sampler(display);
    if (!sampler.connected()) {
        std::fprintf(stderr, "no X server at \"%s\"\n", display.c_str());
        return 2;
    }
    std::optional<xcb_window_t> window;
    // Polls every 50 ms for up to 30 seconds until a window with this title and a 600 x 520 size
    // appears.
    for (const auto deadline = Clock::now() + std::chrono::seconds(30); !window && Clock::now() < deadline;) {
        window = sampler.find(title, 600, 520);
        if (!window)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!window) {
        std::fprintf(stderr, "no 600 x 520 window named \"%s\"\n", title.c_str());
        return 2;
    }
    if (!saveTo.empty())
        QDir().mkpath(QString::fromStdString(saveTo));

    const auto start = Clock::now();
    // Converts fractional seconds to the clock's own duration, so --seconds=2.5 runs for 2.5 s.
    const auto end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::size_t next = 0;
    int frames = 0, shownFrames = 0, faultyFrames = 0, blackFrames = 0, saved = 0;
    long faultyPixels = 0, blackPixels = 0, faintPixels = 0;
    int worst = 0;
    auto tick = start;
    while (Clock::now() < end) {
        const double now = std::chrono::duration<double>(Clock::now() - start).count();
        // Every input whose time has passed is sent before the next sample, so one late frame can
        // send several at once.
        while (next < inputs.size() && inputs[next].at <= now)
            send(sampler.connection(), sampler.root(), inputs[next++]);
        // The screen pixels are requested only when frames are to be saved.
        const OutlineSampler::Frame frame = sampler.sample(*window, !saveTo.empty());
        ++frames;
        // Only frames where the window is shown add to the totals; frames counts every sample.
        if (frame.shown) {
            ++shownFrames;
            faintPixels += frame.faint;
            blackPixels += frame.blackOutside;
            blackFrames += frame.blackOutside > 0;
            if (frame.faults() > 0) {
                ++faultyFrames;
                faultyPixels += frame.faults();
                // worst keeps the highest fault count seen in a single frame.
                worst = std::max(worst, frame.faults());
            }
            if (frame.faults() > 0 || frame.blackOutside > 0 || verbose) {
                std::printf(
                    "FRAME t=%.3f transparent_shown=%d frame_shown=%d black_on_screen=%d box=%d,%d-%d,%d "
                    "faint=%d drawn=%d\n",
                    now, frame.transparentShown, frame.frameShown, frame.blackOutside, frame.left, frame.top,
                    frame.right, frame.bottom, frame.faint, frame.drawn);
                // At most 40 images are written, named by frame number padded to five digits, so
                // frame 7 becomes frame-00007.png.
                if (!saveTo.empty() && saved < 40) {
                    // This QImage constructor wraps frame.screen's buffer without copying it, so
                    // it must be saved while frame is alive.
                    QImage image(reinterpret_cast<const uchar*>(frame.screen.data()), frame.width,
                                 frame.height, QImage::Format_ARGB32);
                    image.save(QString::fromStdString(saveTo) +
                               QStringLiteral("/frame-%1.png").arg(frames, 5, 10, QLatin1Char('0')));
                    ++saved;
                }
            }
        }
        // Ticks advance from the previous tick rather than from now, keeping a fixed grid
        // (start+16, +32 ms); when sampling overruns, the grid restarts at now instead of firing
        // catch-up frames.
        tick += std::chrono::milliseconds(interval);
        if (tick > Clock::now())
            std::this_thread::sleep_until(tick);
        else
            tick = Clock::now();
    }
    // Elapsed includes the last sample's overrun past the end time, and per_second divides frames
    // by it.
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("FRAMES checked=%d shown=%d faulty=%d fault_pixels=%ld worst=%d black_on_screen_frames=%d "
                "black_on_screen_pixels=%ld faint_pixels=%ld seconds=%.1f per_second=%.1f\n",
                frames, shownFrames, faultyFrames, faultyPixels, worst, blackFrames, blackPixels, faintPixels,
                elapsed, frames / elapsed);
    // Only faults fail the run; black on screen alone still exits 0.
    return faultyFrames > 0 ? 1 : 0;
}
