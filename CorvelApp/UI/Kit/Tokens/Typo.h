#pragma once

#include <QFont>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <string_view>

// The type scale. Sizes are in the panel's points (device-independent
// pixels) and do not follow the desktop's text scaling. The fonts are the
// panel's (PanelText), the ones its layout rules measure with: Inter, and
// M PLUS 1 for the rounded design with digits of equal width.
class Typo : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QFont title READ title CONSTANT FINAL)
    Q_PROPERTY(QFont row READ row CONSTANT FINAL)
    Q_PROPERTY(QFont body READ body CONSTANT FINAL)
    Q_PROPERTY(QFont small READ small CONSTANT FINAL)
    Q_PROPERTY(QFont footnote READ footnote CONSTANT FINAL)
    Q_PROPERTY(QFont titleLarge READ titleLarge CONSTANT FINAL)
    Q_PROPERTY(QFont time READ time CONSTANT FINAL)
    Q_PROPERTY(QFont data READ data CONSTANT FINAL)
    Q_PROPERTY(QFont dataLarge READ dataLarge CONSTANT FINAL)
    Q_PROPERTY(QFont caption READ caption CONSTANT FINAL)
public:
    using QObject::QObject;

    enum class Style { title, row, body, small, footnote, titleLarge, time, data, dataLarge, caption };
    struct Spec {
        Style style;
        std::string_view name;
        double size;
        QFont::Weight weight;
        bool rounded; // rounded design with digits of equal width
    };
    static const std::array<Spec, 10>& specs();
    static const Spec& spec(Style style);

    static QStringList systemFamilies();
    static QStringList roundedFamilies();

    // The system font (or its rounded design) at `points` and `weight`.
    static QFont font(double points, QFont::Weight weight, bool rounded = false);
    static QFont font(Style style);
    // For views: the same, with the weight as its CSS number (400, 600, 700 ...).
    Q_INVOKABLE static QFont make(double points, int weight, bool rounded = false);

    static QFont title() { return font(Style::title); }
    static QFont row() { return font(Style::row); }
    static QFont body() { return font(Style::body); }
    static QFont small() { return font(Style::small); }
    static QFont footnote() { return font(Style::footnote); }
    static QFont titleLarge() { return font(Style::titleLarge); }
    static QFont time() { return font(Style::time); }
    static QFont data() { return font(Style::data); }
    static QFont dataLarge() { return font(Style::dataLarge); }
    static QFont caption() { return font(Style::caption); }
};
