/*
 * Static helpers for the planner's QML. Colours come from Ink, and each field gets one TextBinding
 * made on demand. The time-field conversions fix the current clock, calendar and default locale,
 * then hand off to MinuteClock and PlanFormat.
 */
#include "UI/Kit/Plan/PlanKit.h"

#include "Modules/Planner/WelcomeBack.h"
#include "UI/Kit/Garden/GardenTone.h"
#include "UI/Kit/Plan/MinuteClock.h"
#include "UI/Kit/Plan/TextBinding.h"

#include <QQmlEngine>

#include <chrono>

QColor PlanKit::dim()
{
    return Ink::dim();
}

QColor PlanKit::line()
{
    return Ink::line();
}

QObject* PlanKit::bind(QObject* field)
{
    if (!field)
        return nullptr;
    // Only direct children are searched, so a binding that belongs to a nested object is not
    // reused as this field's.
    if (auto* existing = field->findChild<TextBinding*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* binding = new TextBinding(field);
    binding->setField(field);
    // The field owns it; the script engine must never collect it.
    QQmlEngine::setObjectOwnership(binding, QQmlEngine::CppOwnership);
    return binding;
}

QString PlanKit::clockText(int minutes)
{
    return MinuteClock::text(minutes, std::chrono::system_clock::now(), corvel::Calendar::current(),
                             QLocale());
}

int PlanKit::minutesFromText(const QString& typed)
{
    return MinuteClock::parse(typed, QLocale()).value_or(-1);
}

QString PlanFormatter::duration(int minutes)
{
    return PlanFormat::duration(minutes);
}
