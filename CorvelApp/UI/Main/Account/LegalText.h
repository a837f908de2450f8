#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The privacy notice and the terms of use, built into the app.
namespace LegalText {

struct Section {
    QString title;
    QString body;
    const QString& id() const { return title; }
    bool operator==(const Section&) const = default;
};

// The publisher's contact details and the date of the last change, one value each.
inline const QString contactMail = QStringLiteral("privacy@ferrolin.com");
inline const QString contactPhone = QStringLiteral("+49 30 0000 0000");
inline const QString lastUpdated = QStringLiteral("1 December 2026.");

const QList<Section>& privacy();
const QList<Section>& terms();

} // namespace LegalText

// The two texts for the views, as lists of {title, body}.
class LegalTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QVariantList privacy READ privacy CONSTANT FINAL)
    Q_PROPERTY(QVariantList terms READ terms CONSTANT FINAL)
public:
    using QObject::QObject;
    static QVariantList privacy();
    static QVariantList terms();
};
