/*
 * Runs the beacon without a window. EventLog writes stamped lines to a stream, ConsoleDialogs
 * answers every box without an operator and remembers its text, and HeadlessBeacon owns the clock,
 * log, dialogs and station, subscribing the log to the presenter's events while it lives. start
 * hides the meter, starts the station, then either leaves the cycle to enabled time windows or
 * checks the stored mode and toggles the cycle, exiting with status 1 and a message on the error
 * stream when that fails. stop requests the shut-down and reports its end in the log.
 */
#include "headless/headless.h"

#include "core/events.h"

#include <QFileInfo>

#include <utility>

namespace ondrix {

void EventLog::print(const Event& event) {
    // Events for which hasLine is false print nothing.
    if (hasLine(event))
        print(event.text);
}

void EventLog::print(const QString& text) {
    // Flushed after each line so a file or pipe reading the log gets it at once.
    std::fprintf(out_, "%s\n", eventLine(clock_.now(), text).toUtf8().constData());
    std::fflush(out_);
}

MsgAnswer ConsoleDialogs::message(const QString& text, MsgButtons buttons, const QString&) {
    last_ = text;
    switch (buttons) {
    case MsgButtons::Ok:
        return MsgAnswer::Ok;
    case MsgButtons::OkCancel:
        return MsgAnswer::Cancel;
    case MsgButtons::YesNo:
        return MsgAnswer::No;
    }
    // Reached only when buttons holds a value outside the three enumerators.
    return MsgAnswer::Cancel;
}

// Said straight to the log rather than published as an event; the empty string returned is the
// dialog's cancel result.
QString ConsoleDialogs::openFile(const QString& title, const QString&) {
    log_.print(QStringLiteral("Choix de fichier « ") + title +
               QStringLiteral(" » impossible sans fenêtre : aucun fichier choisi"));
    return {};
}

HeadlessBeacon::HeadlessBeacon(const QString& appDir, std::FILE* events, std::FILE* errors)
    : log_(clock_, events), errors_(errors), dialogs_(log_), station_(appDir, dialogs_) {
    // The lambda holds this; the destructor's unsubscribe stops calls once the beacon is gone.
    subscription_ =
        station_.presenter().events().subscribe([this](const Event& e) { log_.print(e); });
}

HeadlessBeacon::~HeadlessBeacon() {
    station_.presenter().events().unsubscribe(subscription_);
}

void HeadlessBeacon::say(const QString& text, EventKind kind) {
    station_.presenter().events().publish(kind, text);
}

int HeadlessBeacon::start() {
    MainPresenter& p = station_.presenter();
    // Nobody watches a meter: the recorder polls at the blocks' pace.
    p.execute(cmd::SetMeterShown{false});
    say(QStringLiteral("Démarrage d'") + MainPresenter::caption() +
        QStringLiteral(" sans fenêtre, dossier : ") + p.state<OptionsState>().appDirText);
    station_.start();
    if (station_.stoppedForGood()) {
        // Asked to stop while starting: the shut-down has just run.
        say(QStringLiteral("Arrêt terminé"));
        return 0;
    }
    say(QStringLiteral("Démarrage terminé"));

    const StateView& f = p.states();
    QStringList windows;
    for (int w = 0; w < TimeWindowsState::kWindows; ++w) {
        if (!f.get<TimeWindowsState>().enabled[static_cast<size_t>(w)])
            continue;
        // i 0..2 are the start's hours, minutes, seconds and 3..5 the end's: i = 4 asks for the
        // end (i >= 3) minutes (4 % 3 = 1).
        const auto field = [&f, w](int i) {
            return f.get<TimeWindowsState>()
                .fields[static_cast<size_t>(TriggerWindows::fieldIndex(w, i >= 3, i % 3))];
        };
        windows << QStringLiteral("plage ") + QString::number(w + 1) + QStringLiteral(" de ") +
                       field(0) + QLatin1Char(':') + field(1) + QLatin1Char(':') + field(2) +
                       QStringLiteral(" à ") + field(3) + QLatin1Char(':') + field(4) +
                       QLatin1Char(':') + field(5);
    }
    // With any window enabled, start returns 0 without toggling the cycle.
    if (!windows.isEmpty()) {
        say(QStringLiteral("Cycle laissé aux plages horaires : ") +
            windows.join(QStringLiteral(", ")));
        return 0;
    }

    // Checked before toggling, so a known cause gets its own message instead of a bare failure.
    if (const QString problem = startProblem(); !problem.isEmpty())
        return fail(problem);
    // The text before the toggle is kept so that only a message the toggle itself produced is
    // quoted; its line breaks become spaces to keep one line.
    const QString before = dialogs_.lastMessage();
    p.execute(cmd::ToggleCycle{});
    if (!p.state<CycleState>().running) {
        const QString said = dialogs_.lastMessage();
        QString why = QStringLiteral("Le cycle n'a pas pu démarrer");
        if (!said.isEmpty() && said != before)
            why +=
                QStringLiteral(" : ") + QString(said).replace(QLatin1Char('\n'), QLatin1Char(' '));
        return fail(why + QLatin1Char('.'));
    }
    return 0;
}

QString HeadlessBeacon::startProblem() {
    MainPresenter& p = station_.presenter();
    const StateView& f = p.states();
    const QString ini = p.settings().file().path();
    // File mode needs an existing, regular, readable file; any other mode needs the speech engine,
    // at least one voice and a text.
    if (f.get<CycleState>().mode == MessageMode::File) {
        const QString file = f.get<FileMessageState>().recentFiles.text;
        if (file.isEmpty())
            return QStringLiteral("Aucun fichier de message : choisissez-le dans la fenêtre "
                                  "d'Ondrix, ou donnez son chemin à la clé Param0 de ") +
                   ini + QLatin1Char('.');
        const QFileInfo info(file);
        if (!info.exists())
            return QStringLiteral("Fichier de message introuvable : ") + file;
        if (!info.isFile() || !info.isReadable())
            return QStringLiteral("Fichier de message illisible : ") + file;
        return {};
    }
    if (!station_.speechEngine().available())
        return QStringLiteral("Synthèse vocale indisponible : ") +
               station_.speechEngine().unavailableReason();
    if (f.get<SpeechState>().voiceList.items.isEmpty())
        return QStringLiteral("Aucune voix de synthèse vocale n'est installée (espeak-ng-data).");
    if (f.get<SpeechState>().text.isEmpty())
        return QStringLiteral("Aucun texte de message : écrivez-le dans la fenêtre d'Ondrix, "
                              "ou à la clé Param27 de ") +
               ini + QLatin1Char('.');
    return {};
}

int HeadlessBeacon::fail(const QString& why) {
    std::fprintf(errors_, "Balise non lancée. %s\n", why.toUtf8().constData());
    std::fflush(errors_);
    // An empty reason skips the "Arrêt demandé" line but still runs the shut-down.
    stop(QString());
    return 1;
}

void HeadlessBeacon::stop(const QString& why) {
    // A second call, such as the one after the event loop, does nothing once the station has
    // stopped for good.
    if (station_.stoppedForGood())
        return;
    if (!why.isEmpty())
        say(QStringLiteral("Arrêt demandé (") + why + QStringLiteral(")"));
    station_.requestShutDown();
    // When the shut-down has not finished on return, the closing lines below are not said by this
    // call.
    if (!station_.stoppedForGood())
        return;
    // Said, not hidden: an unattended station's settings would otherwise be
    // lost without anyone knowing.
    if (!station_.presenter().savedAtUnload())
        say(QStringLiteral("Les paramètres n'ont pas pu être enregistrés dans ") +
                station_.presenter().settings().file().path(),
            EventKind::Error);
    say(QStringLiteral("Arrêt terminé"));
}

} // namespace ondrix
