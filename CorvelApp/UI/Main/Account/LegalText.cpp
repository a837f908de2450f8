/*
 * Holds the privacy notice and the terms of use as lists of titled sections. Each list is built
 * once, on the first call, and returned by reference. The LegalTexts singleton turns each list
 * into {title, body} maps for QML. The contact and last-change values come from the header's
 * inline constants and are filled into the %1 to %3 placeholders with QString::arg.
 */
#include "UI/Main/Account/LegalText.h"

namespace LegalText {

// The function-local static is initialised once, on the first call, and C++ makes that
// initialisation thread-safe. Later calls return the same list, so a caller may keep the reference
// for as long as the program runs.
const QList<Section>& privacy()
{
    // Each entry is a {title, body} pair, and this order is the order the views list the sections
    // in. The two-argument arg fills %1 and %2 in one pass, so a placeholder-like text inside the
    // first value is not replaced again by the second.
    static const QList<Section> sections{
        {QStringLiteral("Who we are"),
         QStringLiteral(
             "Quelby is published by Ferrolin, Berlin, Germany. Questions, requests and complaints about "
             "your data go to %1 or %2.")
             .arg(contactMail, contactPhone)},
        {QStringLiteral("What stays on your computer"),
         QStringLiteral(
             "Your tasks, plans, notes, focus history, blocking lists, settings and clipboard history stay "
             "on this computer. No server of ours receives them. We do not sell data and show no ads. "
             "The clipboard history lives in memory only and skips items that password managers mark as "
             "secret.")},
        {QStringLiteral("Sign in with Google"),
         QStringLiteral(
             "When you sign in, Quelby asks Google for your name, e-mail address and profile picture "
             "only. The sign-in is kept encrypted on this computer and is not sent to us.")},
        {QStringLiteral("Google apps (read only)"),
         QStringLiteral(
             "You can connect Gmail and Google Calendar; the other Google apps are listed as coming soon "
             "and ask for nothing. Every connection is read only. What Quelby reads is used on this "
             "computer, for new-mail banners and your next meeting, and only what prevents the same "
             "banner from showing twice is stored. Disconnecting an app in Account ends its permission at "
             "Google.")},
        {QStringLiteral("Google API limited use"),
         QStringLiteral(
             "Quelby's use of information received from Google APIs adheres to the Google API Services "
             "User Data Policy, including the Limited Use requirements. Google data is never used for "
             "advertising, never sold and never read by people at Ferrolin.")},
        {QStringLiteral("AI helper"),
         QStringLiteral(
             "Planning, break down, brain dump, questions about your day, the evening note and the "
             "clipboard actions send text to the language model. Only the text needed for that one "
             "answer is sent; it is not kept and not used for training. Switch the helper off in "
             "Settings and nothing is sent.")},
        {QStringLiteral("Weather and location"),
         QStringLiteral(
             "Your approximate location is rounded to about 11 km, and only the rounded coordinates go "
             "to the weather service. If you do not allow location, everything else keeps working.")},
        {QStringLiteral("Permissions"),
         QStringLiteral(
             "Quelby asks for access only when you press the button of the feature that needs it, and "
             "you can change each one in your desktop's settings at any time.")},
        {QStringLiteral("Your rights"),
         QStringLiteral(
             "You can export, correct and delete your data. Delete all my data in Account signs you out, "
             "ends every Google permission and erases everything Quelby stored on this computer. We "
             "follow the EU General Data Protection Regulation. Write to %1 and you get an answer within "
             "30 days.")
             .arg(contactMail)},
        {QStringLiteral("Children"),
         QStringLiteral(
             "Quelby is not meant for children under 13, and we do not knowingly collect their data.")},
        {QStringLiteral("Changes"),
         QStringLiteral("When this notice changes in a way that matters, Quelby tells you. Last updated: %1")
             .arg(lastUpdated)},
    };
    // Later calls skip the initialiser above and come straight here.
    return sections;
}

// Built and cached the same way as privacy(), as a separate list.
const QList<Section>& terms()
{
    // The last section uses the three-argument arg: %1 takes the mail, %2 the phone and %3 the
    // last-change value, all in one pass.
    static const QList<Section> sections{
        {QStringLiteral("Using Quelby"),
         QStringLiteral(
             "Quelby is free to use for yourself, on computers you own, within the law and these terms.")},
        {QStringLiteral("Your account and data"),
         QStringLiteral(
             "You answer for your Google account and for what you connect. Deleting your data in Account "
             "removes it from this computer; what you already copied or exported is yours.")},
        {QStringLiteral("Blocking and focus tools"),
         QStringLiteral(
             "Blocking and focus hide or block apps and sites on this computer to help you concentrate. "
             "You can turn them off at any time. Do not rely on them for anything safety critical.")},
        {QStringLiteral("AI answers"),
         QStringLiteral(
             "Answers of the AI helper can be wrong. Check dates, times and anything important before "
             "you act on them.")},
        {QStringLiteral("No warranty"),
         QStringLiteral(
             "Quelby is provided as it is, without a promise that it is free of errors or always "
             "available. As far as the law allows, Ferrolin is not liable for indirect or consequential "
             "loss. Your statutory rights stay untouched.")},
        {QStringLiteral("Contact"),
         QStringLiteral(
             "Write to %1 or call %2. These terms are governed by the law of Germany. Last updated: %3")
             .arg(contactMail, contactPhone, lastUpdated)},
    };
    return sections;
}

} // namespace LegalText

namespace {

// Copies each section into a map with the keys "title" and "body", which are the names the views
// read. Section::id() is not carried over. An empty list gives an empty QVariantList.
QVariantList asList(const QList<LegalText::Section>& sections)
{
    QVariantList list;
    for (const LegalText::Section& section : sections)
        list.append(
            QVariantMap{{QStringLiteral("title"), section.title}, {QStringLiteral("body"), section.body}});
    return list;
}

} // namespace

// Builds a new QVariantList on each call from the cached sections. The property is CONSTANT, so
// views get no change notice, and none is needed because the cached list never changes.
QVariantList LegalTexts::privacy()
{
    return asList(LegalText::privacy());
}

// Converts the cached terms() list in the same way as privacy() above.
QVariantList LegalTexts::terms()
{
    return asList(LegalText::terms());
}
