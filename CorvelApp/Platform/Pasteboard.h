#pragma once

#include <QByteArray>
#include <QImage>
#include <QMimeData>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QClipboard;

// The desktop's clipboard (the X11 CLIPBOARD selection) as a count of changes
// and the formats and data of what it holds now. Reads ask the owner for the
// data each time, so a caller reads once per change. GUI thread only.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Pasteboard() override = default;

    // A clipboard exists (a display server); without one nothing can be read or written.
    virtual bool available() const = 0;
    // Raised at every change, the app's own writes included.
    virtual int changeCount() const = 0;
    virtual QStringList formats() = 0;
    virtual QByteArray data(const QString& format) = 0;
    // The text the owner offers (any text format it converts); none without one.
    virtual std::optional<QString> text() = 0;
    // The image the owner offers in any image format; null without one.
    virtual QImage image() = 0;
    // Replaces the clipboard's content; the change is counted before this returns.
    virtual void write(std::unique_ptr<QMimeData> data) = 0;

Q_SIGNALS:
    // The content changed (by another application or by write()).
    void changed();
};

// A clipboard of this process only: demonstration runs and tests.
class MemoryPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit MemoryPasteboard(QObject* parent = nullptr);
    ~MemoryPasteboard() override;

    bool available() const override { return m_available; }
    int changeCount() const override { return m_count; }
    QStringList formats() override;
    QByteArray data(const QString& format) override;
    std::optional<QString> text() override;
    QImage image() override;
    void write(std::unique_ptr<QMimeData> data) override;

    void setAvailable(bool available) { m_available = available; }
    // What another application copies.
    void set(std::unique_ptr<QMimeData> data) { write(std::move(data)); }
    int reads() const { return m_reads; }

private:
    std::unique_ptr<QMimeData> m_data;
    int m_count = 0;
    int m_reads = 0;
    bool m_available = true;
};

// The CLIPBOARD selection through Qt (XFixes tells it of every change, so
// nothing polls). Available on the xcb and wayland platforms.
class QtPasteboard final : public Pasteboard {
    Q_OBJECT
public:
    explicit QtPasteboard(QObject* parent = nullptr);

    bool available() const override { return m_clipboard != nullptr && m_available; }
    int changeCount() const override { return m_count; }
    QStringList formats() override;
    QByteArray data(const QString& format) override;
    std::optional<QString> text() override;
    QImage image() override;
    void write(std::unique_ptr<QMimeData> data) override;

private:
    const QMimeData* current() const;

    QClipboard* m_clipboard = nullptr;
    bool m_available = false;
    int m_count = 0;
};
