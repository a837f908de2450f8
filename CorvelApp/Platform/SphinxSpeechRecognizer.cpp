/*
 * Presents the recogniser on the owner's thread and forwards each call as a queued invocation to a
 * SphinxWorker on its own QThread. The worker's five signals are relayed as this object's signals.
 * Only knows() and hasMicrophone() answer on the caller's thread, from the dictionary file and the
 * device list. Destruction queues a stop, then quits and waits for the thread, whose finished
 * signal hands the worker to deleteLater.
 */
#include "Platform/SphinxSpeechRecognizer.h"

#include "Platform/SilentSpeechRecognizer.h"
#include "Platform/SphinxWorker.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>

// m_model is declared first, so it copies model before model is moved into the worker.
SphinxSpeechRecognizer::SphinxSpeechRecognizer(SphinxDecoder::Model model, QObject* parent)
    : SpeechRecognizer(parent), m_model(model), m_worker(new SphinxWorker(std::move(model)))
{
    m_thread.setObjectName(QStringLiteral("speech"));
    // After the move, the worker's queued calls run on m_thread.
    m_worker->moveToThread(&m_thread);
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SphinxWorker::wake, this, &SpeechRecognizer::wake);
    connect(m_worker, &SphinxWorker::partial, this, &SpeechRecognizer::partial);
    connect(m_worker, &SphinxWorker::finished, this, &SpeechRecognizer::finished);
    connect(m_worker, &SphinxWorker::level, this, &SpeechRecognizer::level);
    connect(m_worker, &SphinxWorker::failed, this, &SpeechRecognizer::failed);
    m_thread.start();
}

SphinxSpeechRecognizer::~SphinxSpeechRecognizer()
{
    // Stop is queued to close the microphone; then the thread is asked to quit, and the destructor
    // blocks until it has ended.
    QMetaObject::invokeMethod(m_worker, &SphinxWorker::stop, Qt::QueuedConnection);
    m_thread.quit();
    m_thread.wait();
}

std::unique_ptr<SpeechRecognizer> SphinxSpeechRecognizer::make(QObject* parent)
{
    if (const auto model = SphinxDecoder::installedModel())
        return std::make_unique<SphinxSpeechRecognizer>(*model, parent);
    // The fallback keeps the reason it gives for being unable to recognise speech.
    return std::make_unique<SilentSpeechRecognizer>(
        QStringLiteral("Speech recognition is not installed (pocketsphinx-en-us)."), parent);
}

bool SphinxSpeechRecognizer::hasMicrophone() const
{
    return !QMediaDevices::audioInputs().isEmpty();
}

bool SphinxSpeechRecognizer::knows(const QString& word) const
{
    // The dictionary file is read here rather than asking the worker, so the
    // caller never waits on the recogniser's thread.
    QFile dictionary(QString::fromStdString(m_model.dictionary.string()));
    if (!dictionary.open(QIODevice::ReadOnly))
        return false;
    // The lower-cased word plus a space must start the line, so "hey" does not match an entry such
    // as "heyday". An unreadable file gives false.
    const QByteArray wanted = word.toLower().toUtf8() + ' ';
    while (!dictionary.atEnd())
        if (dictionary.readLine().startsWith(wanted))
            return true;
    return false;
}

void SphinxSpeechRecognizer::addWord(const QString& word, const QString& phones)
{
    // word and phones are captured by value because the lambda runs later on the worker's thread.
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, word, phones] { worker->addWord(word, phones); }, Qt::QueuedConnection);
}

void SphinxSpeechRecognizer::listenForWake(const QList<WakePhrase>& phrases)
{
    QMetaObject::invokeMethod(
        m_worker, [worker = m_worker, phrases] { worker->listenForWake(phrases); }, Qt::QueuedConnection);
}

void SphinxSpeechRecognizer::listenForCommand()
{
    QMetaObject::invokeMethod(m_worker, &SphinxWorker::listenForCommand, Qt::QueuedConnection);
}

void SphinxSpeechRecognizer::finishCommand()
{
    QMetaObject::invokeMethod(m_worker, &SphinxWorker::finishCommand, Qt::QueuedConnection);
}

void SphinxSpeechRecognizer::stop()
{
    QMetaObject::invokeMethod(m_worker, &SphinxWorker::stop, Qt::QueuedConnection);
}
