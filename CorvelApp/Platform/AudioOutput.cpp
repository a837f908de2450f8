#include "Platform/AudioOutput.h"

#include <QTimer>

namespace {

// Reports its failure from the event loop, as a real stream would, never from
// inside start(); dropping it first cancels the report.
class SilentStream final : public AudioStream {
public:
    explicit SilentStream(AudioOutput::Failure failed)
    {
        m_report.setSingleShot(true);
        QObject::connect(&m_report, &QTimer::timeout, &m_report, [failed = std::move(failed)] {
            if (failed)
                failed();
        });
        m_report.start(0);
    }

private:
    QTimer m_report;
};

} // namespace

std::unique_ptr<AudioStream> SilentAudioOutput::start(int, Render, Failure failed)
{
    return std::make_unique<SilentStream>(std::move(failed));
}
