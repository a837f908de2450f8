#pragma once

#include <QFont>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class VoiceState;

// The voice panel's height, predicted from the assistant's state before the
// view is drawn: the header (the notch's height) and the content of the phase,
// with the texts that wrap measured in the view's 14 pt font.
namespace VoiceLayout {

// Lines `text` takes at `width` in `font` (at least 0).
int lines(const QString& text, double width, const QFont& font);
double height(const VoiceState& voice, QSizeF notch, double width, const QFont& font);
// The computer agent's card (VoiceState.card) at the panel's width, with the
// question in `font` and a confirm card's detail in `mono`.
double cardHeight(const QVariantMap& card, double width, const QFont& font, const QFont& mono);
// The same in the view's own font.
double height(const VoiceState& voice, QSizeF notch, double width);

} // namespace VoiceLayout
