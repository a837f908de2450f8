#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <string>
#include <vector>

// The plan page's navigation: the list under the tabs and the task whose
// editor is open (empty while the lists show). One per page. GUI thread.
class PlanNav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(View view READ view WRITE setView NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString selected READ selected WRITE setSelected NOTIFY selectedChanged FINAL)
public:
    // The mail list has no tab: only a development start shows it.
    enum class View { Today, Upcoming, Inbox, Mail };
    Q_ENUM(View)

    // Starts on the mail list when the development arguments hold "--mail-tab".
    explicit PlanNav(QObject* parent = nullptr);

    static View initialView(const std::vector<std::string>& devArguments);

    View view() const { return m_view; }
    void setView(View view);
    // A task identifier as text ("{…}" or bare), or empty.
    const QString& selected() const { return m_selected; }
    void setSelected(const QString& selected);

    // A tab pick: closes an open editor, then shows the list.
    Q_INVOKABLE void pick(View view);

Q_SIGNALS:
    void viewChanged();
    void selectedChanged();

private:
    View m_view;
    QString m_selected;
};
