#include "UI/PanelParts/Notes/NoteBuffer.h"

NoteBuffer::NoteBuffer(QObject* parent)
    : QObject(parent), m_ownDelays(std::make_unique<TimerDelays>()), m_delays(m_ownDelays.get())
{}

NoteBuffer::~NoteBuffer()
{
    // The view's own flush on disappearing comes first; this one keeps an edit
    // whose editor went without one (the window torn down).
    flush();
}

void NoteBuffer::setText(const QString& text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    if (m_bound)
        schedule();
}

void NoteBuffer::bind(const QString& id, const QString& text, NotesState* notes)
{
    bind(QUuid::fromString(id), text, notes);
}

void NoteBuffer::bind(const QUuid& id, const QString& text, NotesState* notes)
{
    m_work.reset();
    if (m_editsWanted)
        disconnect(m_editsWanted);
    m_id = id;
    m_notes = notes;
    m_bound = false;
    setText(text);
    m_bound = true;
    if (notes) {
        // Direct: the notes read their text right after asking.
        m_editsWanted =
            connect(notes, &NotesState::editsWanted, this, &NoteBuffer::flush, Qt::DirectConnection);
    }
    Q_EMIT boundChanged();
}

void NoteBuffer::schedule()
{
    m_work.reset();
    m_work = m_delays->after(saveDelay, [this] { flush(); });
}

void NoteBuffer::flush()
{
    // Safe inside the pending step itself: the delays keep a running step alive.
    m_work.reset();
    if (!m_bound || m_id.isNull())
        return;
    if (m_notes)
        m_notes->update(m_id, m_text);
}
