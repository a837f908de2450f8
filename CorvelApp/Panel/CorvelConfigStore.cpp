#include "Panel/CorvelConfigStore.h"

#include "Base/Defaults.h"

#include <cmath>

CorvelConfig CorvelConfigStore::load() const
{
    const auto bytes = m_defaults->data(key);
    if (!bytes)
        return CorvelConfig::defaultConfig();
    const auto document = corvel::JsonText::parse(std::string_view(bytes->constData(), bytes->size()));
    if (!document)
        return CorvelConfig::defaultConfig();
    auto config = CorvelConfig::fromJson(*document);
    if (!config)
        return CorvelConfig::defaultConfig();
    return migrate(std::move(*config));
}

bool CorvelConfigStore::save(const CorvelConfig& config) const
{
    const auto text = encode(config);
    if (!text)
        return false;
    m_defaults->setData(key, QByteArray(text->data(), static_cast<qsizetype>(text->size())));
    return true;
}

CorvelConfig CorvelConfigStore::migrate(CorvelConfig config)
{
    config.normalize();
    // Layouts up to version 1 listed every page as a tab by default; those
    // users never chose that list, so they get today's default tabs.
    const std::vector<CorvelPage> oldDefaultTabs{CorvelPage::dashboard, CorvelPage::plan,  CorvelPage::timer,
                                                 CorvelPage::notes,     CorvelPage::shelf, CorvelPage::media,
                                                 CorvelPage::apps,      CorvelPage::system};
    if (config.version <= 1 && config.tabs == oldDefaultTabs)
        config.tabs = CorvelConfig::defaultTabs();
    if (config.version < 3)
        config.version = CorvelConfig::currentVersion;
    return config;
}

std::optional<std::string> CorvelConfigStore::encode(const CorvelConfig& config)
{
    if (!std::isfinite(config.behavior.openDelay) || !std::isfinite(config.behavior.closeDelay))
        return std::nullopt;
    // nlohmann keeps object keys in sorted order; dump() without an indent adds no whitespace.
    return corvel::JsonText::dump(config.toJson());
}
