#include "UI/Main/Home/ChartRules.h"

#include "UI/Main/Home/AnalyticsText.h"

double ChartRules::barScale(const QVariantList& values)
{
    std::vector<double> numbers;
    numbers.reserve(std::size_t(values.size()));
    for (const QVariant& v : values)
        numbers.push_back(v.toDouble());
    return AnalyticsText::barScale(numbers);
}

double ChartRules::barHeight(double value, double height, double scale)
{
    return AnalyticsText::barHeight(value, height, scale);
}

double ChartRules::barSpacing(int count, double gap)
{
    return AnalyticsText::barSpacing(count, gap);
}
