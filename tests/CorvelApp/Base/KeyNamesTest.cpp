// Keys as this desktop names them, from the combinations the app registers.
#include "Base/KeyNames.h"

#include <gtest/gtest.h>

TEST(KeyNames, KeysAreNamedAsThisDesktopWritesThem)
{
    struct Row {
        const char* name;
        QKeyCombination key;
        const char* text;
        QStringList caps;
    };
    const Row rows[] = {
        {"palette", KeyNames::paletteKey, "Super+Space", {QStringLiteral("Super"), QStringLiteral("Space")}},
        // Qt's Meta modifier is the Super key, written first, as the desktop does.
        {"talk", KeyNames::talkKey, "Super+Shift+Space",
         {QStringLiteral("Super"), QStringLiteral("Shift"), QStringLiteral("Space")}},
        {"settings", KeyNames::settingsKey, "Ctrl+,", {QStringLiteral("Ctrl"), QStringLiteral(",")}},
        {"quit", KeyNames::quitKey, "Ctrl+Q", {QStringLiteral("Ctrl"), QStringLiteral("Q")}},
        {"every modifier",
         QKeyCombination(Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier, Qt::Key_K),
         "Super+Ctrl+Alt+Shift+K",
         {QStringLiteral("Super"), QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("Shift"),
          QStringLiteral("K")}},
        {"a key alone", QKeyCombination(Qt::Key_Escape), "Esc", {QStringLiteral("Esc")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyNames::text(row.key).toStdString(), row.text);
        EXPECT_EQ(KeyNames::caps(row.key), row.caps);
    }
    // Shortcuts read back the key they were written from.
    EXPECT_EQ(QKeySequence::fromString(KeyNames::portable(KeyNames::talkKey), QKeySequence::PortableText)[0],
              KeyNames::talkKey);
    EXPECT_EQ(KeyNames::text(QKeySequence(KeyNames::settingsKey, KeyNames::quitKey)).toStdString(), "Ctrl+,, Ctrl+Q");
    EXPECT_EQ(KeyNames::text(QKeySequence()).toStdString(), "");
}
