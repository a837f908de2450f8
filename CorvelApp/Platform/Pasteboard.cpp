/*
 * Two clipboard backends behind one interface. MemoryPasteboard owns a QMimeData inside the
 * process and counts every read so a test can check how often a caller queried it. Each write,
 * set() included, raises the change count and emits changed(). QtPasteboard holds no content of
 * its own: each read fetches the current CLIPBOARD data from Qt. It counts changes only when
 * QClipboard reports one for Clipboard mode.
 */
#include "Platform/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

MemoryPasteboard::MemoryPasteboard(QObject* parent) : Pasteboard(parent) {}

MemoryPasteboard::~MemoryPasteboard() = default;

QStringList MemoryPasteboard::formats()
{
    // Every accessor counts as a read, failed ones included.
    ++m_reads;
    return m_data ? m_data->formats() : QStringList();
}

QByteArray MemoryPasteboard::data(const QString& format)
{
    ++m_reads;
    return m_data ? m_data->data(format) : QByteArray();
}

std::optional<QString> MemoryPasteboard::text()
{
    ++m_reads;
    if (!m_data || !m_data->hasText())
        return std::nullopt;
    return m_data->text();
}

QImage MemoryPasteboard::image()
{
    ++m_reads;
    if (!m_data)
        return {};
    // Falls back to decoding raw bytes. For formats "text/plain" and "image/png" the text is
    // skipped and the PNG bytes are decoded; a format that fails to decode moves on to the next.
    if (m_data->hasImage())
        return qvariant_cast<QImage>(m_data->imageData());
    for (const QString& format : m_data->formats()) {
        if (format.startsWith(QLatin1String("image/"))) {
            const QImage decoded = QImage::fromData(m_data->data(format));
            if (!decoded.isNull())
                return decoded;
        }
    }
    return {};
}

void MemoryPasteboard::write(std::unique_ptr<QMimeData> data)
{
    // Takes ownership, destroying whatever was held before.
    m_data = std::move(data);
    // The count rises before changed() is emitted, so slots already see the new value.
    ++m_count;
    Q_EMIT changed();
}

QtPasteboard::QtPasteboard(QObject* parent) : Pasteboard(parent)
{
    const QString platform = QGuiApplication::platformName();
    // Matches "xcb" and any platform whose name starts with "wayland", e.g. "wayland-egl".
    m_available = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    m_clipboard = QGuiApplication::clipboard();
    if (!m_clipboard)
        return;
    connect(m_clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        // Changes to the primary selection or the find buffer are ignored; only CLIPBOARD is
        // counted.
        if (mode != QClipboard::Clipboard)
            return;
        ++m_count;
        Q_EMIT changed();
    });
}

const QMimeData* QtPasteboard::current() const
{
    // Qt may invalidate the returned pointer at the next clipboard change, so each read asks again
    // instead of keeping it.
    return available() ? m_clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

QStringList QtPasteboard::formats()
{
    const QMimeData* data = current();
    return data ? data->formats() : QStringList();
}

QByteArray QtPasteboard::data(const QString& format)
{
    const QMimeData* data = current();
    return data ? data->data(format) : QByteArray();
}

std::optional<QString> QtPasteboard::text()
{
    const QMimeData* data = current();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

QImage QtPasteboard::image()
{
    const QMimeData* data = current();
    if (!data || !data->hasImage())
        return {};
    return qvariant_cast<QImage>(data->imageData());
}

void QtPasteboard::write(std::unique_ptr<QMimeData> data)
{
    if (!available())
        return;
    // QClipboard takes ownership of the released object. When the clipboard is unavailable, the
    // unique_ptr destroys the data on return.
    m_clipboard->setMimeData(data.release(), QClipboard::Clipboard);
}
