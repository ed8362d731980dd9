#pragma once

#include "dictation/dictation_session.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <functional>
#include <memory>

namespace pebbla::dictation {

// The one app-wide holder of the active dictation (at most one at a time) and the commands that act on
// it: the editor, the window menu, the shortcut, the shell's hide and close hooks and the developer hooks.
class DictationController : public QObject {
    Q_OBJECT

  public:
    using StartFunction = std::function<QCoro::Task<void>()>;

    using QObject::QObject;

    std::shared_ptr<DictationSession> activeSession() const { return active_; }
    void setActiveSession(std::shared_ptr<DictationSession> session);

    // The open note editor registers its start path; the token removes it only while it is still the
    // editor's own.
    int registerStart(StartFunction start);
    void removeStart(int token);
    bool hasStart() const { return static_cast<bool>(start_); }

    // Set by the home window shell: opens the settings at the dictation section.
    void setOpenSettings(std::function<void()> openSettings) { openSettings_ = std::move(openSettings); }
    void clearOpenSettings() { openSettings_ = nullptr; }
    void openSettings() const;

    // Stops and transcribes the active dictation, else starts one through the editor's start path.
    QCoro::Task<void> toggle();
    QCoro::Task<void> cancelActive();

  signals:
    void activeSessionChanged();

  private:
    std::shared_ptr<DictationSession> active_;
    StartFunction start_;
    int startToken_ = 0;
    std::function<void()> openSettings_;
};

}  // namespace pebbla::dictation
