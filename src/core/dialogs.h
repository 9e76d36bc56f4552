#pragma once

#include <QString>

namespace ondrix {

enum class MsgButtons { Ok, OkCancel, YesNo };
enum class MsgAnswer { Ok, Cancel, Yes, No };

// Message boxes and the open-file dialog, modal as the operator sees them,
// and notices that do not wait.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    // An empty title means the box has no title of its own.
    virtual MsgAnswer message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                              const QString& title = QString()) = 0;
    // Filter in the "Label (*.ext)|*.ext|..." form; empty result when cancelled.
    virtual QString openFile(const QString& title, const QString& filter) = 0;
    // A message that waits for nobody: shown, and the caller goes on at once.
    // For what a running cycle meets (a port held, no audio output): a modal
    // box would run its own event loop under the timers that raised it.
    virtual void notify(const QString& text) = 0;
};

} // namespace ondrix
