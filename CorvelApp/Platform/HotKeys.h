#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

class HotKeys;

// The hot keys whose last registration failed, by id, with the status it gave
// (an X error code such as BadAccess, 10, when another client holds the key;
// see HotKeys::Status for the others). The settings screen lists them.
class HotKeyReport : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap failed READ failedMap NOTIFY failedChanged FINAL)
public:
    using QObject::QObject;

    const std::map<quint32, qint32>& failed() const { return m_failed; }
    // A nonzero status records the failure (a repeat of the same one changes
    // nothing); 0 clears the id's failure.
    void record(quint32 id, qint32 status);

Q_SIGNALS:
    void failedChanged();

private:
    QVariantMap failedMap() const;

    std::map<quint32, qint32> m_failed;
};

// One registered hot key; dropping it releases the key.
class HotKey {
public:
    ~HotKey();
    HotKey(const HotKey&) = delete;
    HotKey& operator=(const HotKey&) = delete;

    quint32 id() const { return m_id; }

private:
    friend class HotKeys;
    HotKey(HotKeys& owner, quint32 id) : m_owner(&owner), m_id(id) {}

    QPointer<HotKeys> m_owner;
    quint32 m_id;
};

// System-wide keyboard shortcuts that run a closure whichever window has the
// keyboard. The Meta modifier stands for the Super key. Each registration
// writes "HOTKEY id=<id> status=<status>" to standard error and records its
// status in report(). GUI thread only.
class HotKeys : public QObject {
    Q_OBJECT
public:
    // Statuses of our own; positive ones are the X server's error codes.
    enum Status : qint32 {
        ok = 0,
        noServer = -1,   // no X server: nothing can be grabbed
        unknownKey = -2, // the key is not on this keyboard
        idInUse = -3,    // this id is registered already
    };

    explicit HotKeys(QObject* parent = nullptr) : QObject(parent) {}
    ~HotKeys() override;

    // Grabs `key` and runs `action` on each press; none when it could not be
    // grabbed (the status is in the report). Ids are the callers' choice, one per live key.
    std::unique_ptr<HotKey> add(quint32 id, QKeyCombination key, std::function<void()> action);

    HotKeyReport& report() { return m_report; }
    // Why nothing can be grabbed; empty when keys can be.
    virtual QString unavailableReason() const { return {}; }

protected:
    // Takes the key for `id`; gives a Status or an X error code.
    virtual qint32 grab(quint32 id, QKeyCombination key) = 0;
    virtual void ungrab(quint32 id) = 0;
    // The backend saw the key of `id` pressed.
    void pressed(quint32 id);

private:
    friend class HotKey;
    void release(quint32 id);

    HotKeyReport m_report;
    std::map<quint32, std::function<void()>> m_actions;
};

// Where no X server runs: every registration fails with noServer.
class NoHotKeys final : public HotKeys {
public:
    explicit NoHotKeys(QString reason, QObject* parent = nullptr)
        : HotKeys(parent), m_reason(std::move(reason))
    {}
    QString unavailableReason() const override { return m_reason; }

protected:
    qint32 grab(quint32, QKeyCombination) override { return noServer; }
    void ungrab(quint32) override {}

private:
    QString m_reason;
};
