#pragma once

#include "Base/Delays.h"
#include "Modules/Notes/NotesState.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The text of the note being edited: loaded once by bind(), then written
// back to the notes half a second after the last change, at once by flush()
// (the editor going away), when the notes ask for pending edits (copying,
// sending, quitting) and when the buffer itself is freed. At most one delayed
// save is waiting. GUI thread only.
class NoteBuffer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged FINAL)
    Q_PROPERTY(QString noteId READ noteId NOTIFY boundChanged FINAL)
    Q_PROPERTY(bool bound READ bound NOTIFY boundChanged FINAL)
public:
    static constexpr double saveDelay = 0.5;

    explicit NoteBuffer(QObject* parent = nullptr);
    ~NoteBuffer() override;

    // For tests: the delays of the save (outliving this).
    void setDelays(Delays* delays) { m_delays = delays ? delays : m_ownDelays.get(); }

    QString text() const { return m_text; }
    // An edit once bound: a changed text (re)starts the delayed save.
    void setText(const QString& text);
    QString noteId() const { return m_id.isNull() ? QString() : m_id.toString(QUuid::WithoutBraces); }
    bool bound() const { return m_bound; }
    bool pending() const { return bool(m_work); }

    // Loads the note into the buffer; not an edit.
    Q_INVOKABLE void bind(const QString& id, const QString& text, NotesState* notes);
    void bind(const QUuid& id, const QString& text, NotesState* notes);
    Q_INVOKABLE void schedule();
    // Writes the text now and drops the delayed save.
    Q_INVOKABLE void flush();

Q_SIGNALS:
    void textChanged();
    void boundChanged();

private:
    QString m_text;
    QUuid m_id;
    QPointer<NotesState> m_notes;
    bool m_bound = false;
    std::unique_ptr<Delays> m_ownDelays;
    Delays* m_delays = nullptr;
    std::unique_ptr<Delays::Pending> m_work;
    QMetaObject::Connection m_editsWanted;
};
