/*
 * Maps system glyph names to icon files in the app's resources through a compile-time table sorted
 * by name. lookup() finds a name by binary search and marks its file as filled by the file's
 * folder. resourcePath() turns an entry into the file's resource path, and names() lists every
 * name in table order. strokeWidth() maps a font-style weight to the stroke width outline icons
 * are drawn with. The binary search relies on the rows staying sorted by name in byte order; a row
 * out of place may never be found.
 */
#include "UI/Kit/Glyphs/GlyphTable.h"

#include <algorithm>
#include <array>

namespace GlyphTable {

namespace {

// The views point into string literals, so the views in each Entry and in names() stay valid for
// the whole program.
struct Row {
    std::string_view name;
    std::string_view file;
};

// System glyph names, sorted, to the icon drawn for each.
constexpr std::array rows{
    Row{"airplayaudio", "outline/device-speaker"},
    Row{"airpods", "outline/headphones"},
    Row{"airpods.gen3", "outline/headphones"},
    Row{"airpodsmax", "outline/headphones"},
    Row{"airpodspro", "outline/device-airpods"},
    Row{"antenna.radiowaves.left.and.right", "outline/antenna"},
    Row{"app.badge", "outline/app-window"},
    Row{"app.dashed", "outline/app-window"},
    Row{"applewatch", "outline/device-watch"},
    Row{"arrow.clockwise", "outline/rotate-clockwise"},
    Row{"arrow.down.circle", "outline/circle-arrow-down"},
    Row{"arrow.down.doc.fill", "filled/file-download"},
    Row{"arrow.triangle.2.circlepath", "outline/refresh"},
    Row{"arrow.up.forward", "outline/arrow-up-right"},
    Row{"arrow.up.forward.app", "outline/external-link"},
    Row{"arrow.up.right", "outline/arrow-up-right"},
    Row{"backward.fill", "filled/player-skip-back"},
    Row{"battery.100percent.bolt", "outline/battery-charging"},
    Row{"battery.25percent", "outline/battery-1"},
    Row{"battery.75percent", "outline/battery-3"},
    Row{"bell.fill", "filled/bell"},
    Row{"bolt.fill", "filled/bolt"},
    Row{"bubble.left.and.bubble.right.fill", "filled/messages"},
    Row{"cable.connector", "outline/plug-connected"},
    Row{"calendar", "outline/calendar"},
    Row{"calendar.badge.clock", "outline/calendar-time"},
    Row{"calendar.day.timeline.left", "outline/calendar-event"},
    Row{"camera.viewfinder", "outline/camera"},
    Row{"capsule.fill", "filled/pill"},
    Row{"checklist", "outline/checklist"},
    Row{"checkmark", "outline/check"},
    Row{"checkmark.circle.fill", "filled/circle-check"},
    Row{"checkmark.seal", "outline/rosette-discount-check"},
    Row{"checkmark.seal.fill", "filled/rosette-discount-check"},
    Row{"chevron.left", "outline/chevron-left"},
    Row{"chevron.right", "outline/chevron-right"},
    Row{"chevron.up", "outline/chevron-up"},
    Row{"circle", "outline/circle"},
    Row{"circle.fill", "filled/circle"},
    Row{"circle.lefthalf.filled", "outline/circle-half"},
    Row{"circle.slash", "outline/forbid"},
    Row{"clock", "outline/clock"},
    Row{"clock.fill", "filled/clock"},
    Row{"cloud.bolt.rain.fill", "outline/cloud-storm"},
    Row{"cloud.drizzle.fill", "outline/cloud-rain"},
    Row{"cloud.fill", "filled/cloud"},
    Row{"cloud.fog.fill", "outline/cloud-fog"},
    Row{"cloud.heavyrain.fill", "outline/cloud-rain"},
    Row{"cloud.moon.fill", "outline/cloud"},
    Row{"cloud.moon.rain.fill", "outline/cloud-rain"},
    Row{"cloud.rain.fill", "outline/cloud-rain"},
    Row{"cloud.snow.fill", "outline/cloud-snow"},
    Row{"cloud.sun.fill", "outline/sun"},
    Row{"cloud.sun.rain.fill", "outline/cloud-rain"},
    Row{"computermouse.fill", "outline/mouse"},
    Row{"cup.and.saucer.fill", "filled/mug"},
    Row{"cursorarrow.rays", "outline/click"},
    Row{"display", "outline/device-desktop"},
    Row{"display.trianglebadge.exclamationmark", "outline/device-desktop-exclamation"},
    Row{"doc.fill", "filled/file"},
    Row{"doc.on.clipboard.fill", "outline/clipboard-copy"},
    Row{"doc.on.doc.fill", "filled/copy"},
    Row{"doc.text", "outline/file-text"},
    Row{"ear.fill", "outline/ear"},
    Row{"ellipsis", "outline/dots"},
    Row{"envelope", "outline/mail"},
    Row{"envelope.fill", "filled/mail"},
    Row{"envelope.open.fill", "filled/mail-opened"},
    Row{"equal", "outline/list-numbers"},
    Row{"exclamationmark", "outline/exclamation-mark"},
    Row{"exclamationmark.circle.fill", "filled/alert-circle"},
    Row{"exclamationmark.triangle.fill", "filled/alert-triangle"},
    Row{"externaldrive.fill", "outline/server"},
    Row{"eye.slash.fill", "outline/eye-off"},
    Row{"face.smiling", "outline/mood-smile"},
    Row{"flag.fill", "filled/flag"},
    Row{"forward.end.fill", "filled/player-track-next"},
    Row{"forward.fill", "filled/player-skip-forward"},
    Row{"gamecontroller.fill", "filled/device-gamepad"},
    Row{"gearshape.2.fill", "outline/settings-2"},
    Row{"gearshape.fill", "filled/settings"},
    Row{"globe", "outline/world"},
    Row{"hand.point.up.left.fill", "outline/hand-finger"},
    Row{"hand.raised.fill", "outline/hand-stop"},
    Row{"headphones", "outline/headphones"},
    Row{"hifispeaker.fill", "outline/device-speaker"},
    Row{"house.fill", "filled/home"},
    Row{"imac", "outline/device-imac"},
    Row{"iphone", "outline/device-mobile"},
    Row{"keyboard", "outline/keyboard"},
    Row{"keyboard.fill", "outline/keyboard"},
    Row{"leaf", "outline/leaf"},
    Row{"leaf.circle.fill", "outline/leaf"},
    Row{"leaf.fill", "filled/leaf"},
    Row{"lightbulb.fill", "filled/bulb"},
    Row{"link", "outline/link"},
    Row{"list.bullet.rectangle", "outline/list-details"},
    Row{"list.number", "outline/list-numbers"},
    Row{"location.fill", "filled/location"},
    Row{"lock.fill", "filled/lock"},
    Row{"lock.open", "outline/lock-open"},
    Row{"macbook", "outline/device-laptop"},
    Row{"magnifyingglass", "outline/search"},
    Row{"mic.fill", "filled/microphone"},
    Row{"mic.slash.fill", "outline/microphone-off"},
    Row{"minus", "outline/minus"},
    Row{"minus.circle", "outline/circle-minus"},
    Row{"moon.fill", "filled/moon"},
    Row{"moon.stars.fill", "outline/moon-stars"},
    Row{"music.note", "outline/music"},
    Row{"note.text", "outline/note"},
    Row{"note.text.badge.plus", "outline/notes"},
    Row{"pause.fill", "filled/player-pause"},
    Row{"person.crop.circle", "outline/user-circle"},
    Row{"person.crop.circle.badge.checkmark", "outline/user-check"},
    Row{"person.crop.circle.fill", "outline/user-circle"},
    Row{"photo.fill", "filled/photo"},
    Row{"pin.fill", "filled/pin"},
    Row{"pin.slash.fill", "outline/pinned-off"},
    Row{"play.circle.fill", "outline/player-play"},
    Row{"play.fill", "filled/player-play"},
    Row{"playpause", "outline/player-play"},
    Row{"plus", "outline/plus"},
    Row{"plus.circle", "outline/circle-plus"},
    Row{"plus.circle.fill", "filled/circle-plus"},
    Row{"power", "outline/power"},
    Row{"printer.fill", "outline/printer"},
    Row{"questionmark.bubble.fill", "filled/message-circle"},
    Row{"record.circle", "outline/player-record"},
    Row{"rectangle.dashed.badge.record", "outline/screen-share"},
    Row{"repeat", "outline/repeat"},
    Row{"scope", "outline/zoom-scan"},
    Row{"shield.lefthalf.filled", "filled/shield-half"},
    Row{"slider.horizontal.3", "outline/adjustments-horizontal"},
    Row{"sparkle", "outline/sparkles"},
    Row{"sparkle.magnifyingglass", "outline/zoom-scan"},
    Row{"sparkles", "outline/sparkles"},
    Row{"speaker.slash.fill", "outline/volume-off"},
    Row{"speaker.wave.2.fill", "outline/volume-2"},
    Row{"speaker.wave.3.fill", "outline/volume"},
    Row{"square.2.layers.3d.fill", "outline/stack-2"},
    Row{"square.and.arrow.up", "outline/share"},
    Row{"square.and.arrow.up.fill", "outline/share"},
    Row{"square.and.pencil", "outline/edit"},
    Row{"square.grid.2x2.fill", "filled/layout-grid"},
    Row{"star.fill", "filled/star"},
    Row{"stop.fill", "filled/player-stop"},
    Row{"stopwatch.fill", "outline/stopwatch"},
    Row{"sun.max.fill", "filled/sun"},
    Row{"switch.2", "outline/toggle-right"},
    Row{"text.alignleft", "outline/align-left"},
    Row{"text.append", "outline/text-plus"},
    Row{"timer", "outline/stopwatch"},
    Row{"touchid", "outline/fingerprint"},
    Row{"trash.fill", "filled/trash"},
    Row{"tray.full.fill", "filled/inbox"},
    Row{"usb", "outline/usb"},
    Row{"video.fill", "filled/video"},
    Row{"wand.and.stars", "outline/wand"},
    Row{"wave.3.right", "outline/antenna-bars-5"},
    Row{"waveform", "outline/waveform"},
    Row{"waveform.path", "outline/wave-square"},
    Row{"web.camera.fill", "outline/device-computer-camera"},
    Row{"wifi", "outline/wifi"},
    Row{"wind", "outline/wind"},
    Row{"xmark", "outline/x"},
    Row{"xmark.circle.fill", "filled/circle-x"},
};

} // namespace

std::optional<Entry> lookup(std::string_view name)
{
    // The search compares names by their bytes with the default ordering. If the first row not
    // below the name differs from it, the name is absent.
    const auto it = std::ranges::lower_bound(rows, name, {}, &Row::name);
    if (it == rows.end() || it->name != name)
        return std::nullopt;
    // The filled flag comes from the file, not the name. "cloud.fill" maps to a filled file, but
    // "cloud.fog.fill" maps to an outline one, so its stroke follows the weight. Several names
    // share one file, such as "airpods" and "headphones".
    return Entry{it->file, it->file.starts_with("filled/")};
}

std::vector<std::string_view> names()
{
    // Reserving the table's size up front means the push_back calls never reallocate; the list
    // comes out in the table's sorted order.
    std::vector<std::string_view> out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.push_back(r.name);
    return out;
}

QString resourcePath(const Entry& entry)
{
    // A string_view need not end in a terminator, so its size is passed explicitly. Example:
    // "outline/check" becomes ":/icons/tabler/outline/check.svg".
    return QStringLiteral(":/icons/tabler/") +
           QString::fromUtf8(entry.file.data(), qsizetype(entry.file.size())) + QStringLiteral(".svg");
}

double strokeWidth(int weight)
{
    // Tabler draws at 2 units on a 24-unit grid: that is our semibold.
    if (weight <= 300)
        return 1.25;
    if (weight <= 400)
        return 1.6;
    if (weight <= 500)
        return 1.8;
    if (weight <= 600)
        return 2.0;
    if (weight <= 700)
        return 2.3;
    return 2.6;
}

} // namespace GlyphTable
