#pragma once

#include "Modules/Notes/NotesState.h"

#include <CorvelCore/Calendar.h>

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

// The notes page's view model: the notes as list rows (title, second line,
// pin), the open note (the page's selection), and the page's actions, each
// one call of the notes state. GUI thread only.
class NotesPageModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NotesState* notes READ notes WRITE setNotes NOTIFY notesChanged FINAL)
    Q_PROPERTY(
        QString assistantName READ assistantName WRITE setAssistantName NOTIFY assistantNameChanged FINAL)
    // The open note's id; empty while the list shows.
    Q_PROPERTY(QString selectedId READ selectedId WRITE setSelectedId NOTIFY selectionChanged FINAL)
    Q_PROPERTY(bool editing READ editing NOTIFY selectionChanged FINAL)
    Q_PROPERTY(QString currentText READ currentText NOTIFY selectionChanged FINAL)
    Q_PROPERTY(bool currentPinned READ currentPinned NOTIFY selectionChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
    Q_PROPERTY(QString emptySubtitle READ emptySubtitle NOTIFY assistantNameChanged FINAL)
public:
    enum Role { IdRole = Qt::UserRole + 1, TitleRole, SubtitleRole, PinnedRole };

    using Clock = std::function<corvel::SysTime()>;

    explicit NotesPageModel(QObject* parent = nullptr);

    // For tests: the clock and locale the relative times use.
    void setClock(Clock clock, std::string locale = {});

    NotesState* notes() const { return m_notes; }
    void setNotes(NotesState* notes);
    QString assistantName() const { return m_assistantName; }
    void setAssistantName(const QString& name);
    QString selectedId() const
    {
        return m_selected.isNull() ? QString() : m_selected.toString(QUuid::WithoutBraces);
    }
    void setSelectedId(const QString& id);
    // A note is selected and still exists.
    bool editing() const { return current().has_value(); }
    QString currentText() const;
    bool currentPinned() const;
    int count() const { return m_notes ? m_notes->count() : 0; }
    QString emptySubtitle() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // A row's two lines: the first line that is not blank (as written) or
    // "Empty note"; the second such line, or none (the page then shows the
    // relative change time).
    struct Lines {
        QString title;
        std::optional<QString> second;
        bool operator==(const Lines&) const = default;
    };
    static Lines lines(const QString& text);
    // "now", "5 min. ago", "3 hr. ago", "2 days ago" in the locale's short relative style.
    static QString relative(corvel::SysTime then, corvel::SysTime now, const std::string& locale);

    std::optional<NotesState::Note> current() const;

    // Return in the capture field: a new note of the trimmed text, opened in
    // the editor, with the "on" cue. False (no note, no cue) for blank text.
    Q_INVOKABLE bool submit(const QString& text);
    Q_INVOKABLE void open(const QString& id);
    Q_INVOKABLE void back();
    Q_INVOKABLE void togglePin();
    Q_INVOKABLE void copy();
    Q_INVOKABLE void send();
    // Back to the list first, then the note goes.
    Q_INVOKABLE void remove();
    // The header's add button: back to the list, the capture field takes the keyboard.
    Q_INVOKABLE void startAdding();
    // Reads the clock again for the relative times.
    Q_INVOKABLE void tick();

Q_SIGNALS:
    void notesChanged();
    void assistantNameChanged();
    void selectionChanged();
    void countChanged();
    void cueWanted(const QString& cue);
    void captureWanted();

private:
    void reload();

    QPointer<NotesState> m_notes;
    QString m_assistantName = QStringLiteral("Pemble");
    QUuid m_selected;
    std::vector<NotesState::Note> m_rows;
    Clock m_clock;
    std::string m_locale;
};
