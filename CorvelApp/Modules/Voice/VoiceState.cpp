#include "Modules/Voice/VoiceState.h"

#include "Base/PanelColors.h"

QColor VoiceState::color() const
{
    if (m_speaking)
        return PanelColors::lime();
    switch (m_phase) {
    case Phase::thinking:
        return QColor(245, 165, 36);
    case Phase::working:
        return QColor(183, 240, 98);
    case Phase::error:
        return QColor(255, 85, 119);
    case Phase::off:
    case Phase::listening:
    case Phase::done:
        break;
    }
    return QColor(52, 211, 153);
}
