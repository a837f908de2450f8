#pragma once

// The states a main window is made of, real and silent: every feature state
// in a temporary folder, a panel model, the usage tracker, settings in
// memory, and a QML engine with the design kit.
#include "FeatureFixture.h"
#include "ManualDelays.h"
#include "QuickRender.h"

#include "Base/Defaults.h"
#include "Modules/Usage/UsageTracker.h"
#include "Panel/CorvelModel.h"
#include "UI/Kit/KitServices.h"
#include "UI/Main/Window/MainContext.h"
#include "UI/Main/Window/WindowCenter.h"

#include <CorvelCore/Calendar.h>

#include <QQmlEngine>

#include <memory>

namespace corvel::test {

class MainFixture : public FeatureFixture {
protected:
    explicit MainFixture(std::optional<QString> shieldDemo = std::nullopt) : FeatureFixture(std::move(shieldDemo))
    {
        model = std::make_unique<CorvelModel>(NotchGeometry{true, QSizeF(198, 32), 756, 982}, features,
                                              CorvelModel::Environment{*defaults});
        model->persistsConfig = false;
        model->refresh();
        tracker = std::make_unique<UsageTracker>(std::nullopt, corvel::Calendar::current(), std::nullopt,
                                                 std::chrono::system_clock::now());
        sync = std::make_unique<UsageSync>(
            false, [] { return false; }, *tracker, UsageSync::Api::standard());
        kit.services->install(engine);
    }

    MainContext::States states()
    {
        return {*model, account, *tracker, *sync, features.loginItem(), features.garden()};
    }

    // A window centre over these states; `lines` collects what it prints.
    // `shipped` false: no onboarding view unless `onboarding` names one.
    std::unique_ptr<WindowCenter> center(const PermissionProbe* permissions = nullptr, QUrl onboarding = {},
                                         bool shipped = true)
    {
        WindowCenter::Setup setup{.account = account,
                                  .tracker = *tracker,
                                  .sync = *sync,
                                  .loginItem = features.loginItem(),
                                  .garden = features.garden(),
                                  .defaults = *defaults,
                                  .engine = engine,
                                  .delays = delays};
        setup.permissions = permissions;
        setup.onboardingView = std::move(onboarding);
        setup.shippedOnboarding = shipped;
        setup.print = [this](const QString& line) { lines << line; };
        auto made = std::make_unique<WindowCenter>(setup);
        made->model = model.get();
        return made;
    }

    std::unique_ptr<Defaults> defaults{Defaults::inMemory()};
    std::unique_ptr<CorvelModel> model;
    std::unique_ptr<UsageTracker> tracker;
    std::unique_ptr<UsageSync> sync;
    TestKit kit;
    QQmlEngine engine;
    ManualDelays delays;
    QStringList lines;
};

} // namespace corvel::test
