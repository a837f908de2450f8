#pragma once

#include "Modules/Apps/DesktopApps.h"
#include "Modules/Shield/InstalledApps.h"
#include "UI/Shield/RuleDraft.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The app picker's list: the installed applications, scanned once per
// process off the GUI thread and kept for every later picker, shown as the
// draft's search allows, each marked when the draft's list holds it.
// GUI thread.
class InstalledAppsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RuleDraft* draft READ draft WRITE setDraft NOTIFY draftChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
public:
    enum Role { BundleRole = Qt::UserRole + 1, NameRole, IconRole, SelectedRole };

    explicit InstalledAppsModel(QObject* parent = nullptr);

    RuleDraft* draft() const { return m_draft; }
    void setDraft(RuleDraft* draft);
    bool loading() const { return m_loading; }
    // The apps shown.
    int count() const { return int(m_shown.size()); }
    const QList<InstalledApp>& list() const { return m_list; }

    // The cached scan at once; else one scan, unless this model's runs already.
    Q_INVOKABLE void load();

    // The last finished scan of the process; none before the first.
    static std::optional<QList<InstalledApp>>& cached();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void draftChanged();
    void loadingChanged();
    void countChanged();

private:
    void scan();
    void setList(const QList<InstalledApp>& apps);
    void refilter();

    QPointer<RuleDraft> m_draft;
    QList<InstalledApp> m_list;
    QList<InstalledApp> m_shown;
    QString m_query;
    QStringList m_selected;
    bool m_loading = false;
    mutable QHash<QString, QString> m_icons;
};
