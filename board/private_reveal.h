#pragma once

#include <QObject>

namespace pebbla::board {

// Whether private notes are shown (false: hidden, masked on the board and in the editor). One flag for
// the whole application, false at every start; the privacy layer sets it after an access check and the
// board's hide command, the auto-hide and window events clear it. The board and the editor listen to
// `changed`.
class PrivateReveal : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    virtual bool shown() const = 0;
    // Hides private notes again; nothing happens when they are hidden.
    virtual void hide() = 0;

  signals:
    // After every change of shown().
    void changed();
};

// The flag alone, with no access check in front of it. The private-notes access holds one and sets it
// only after a granted check; tests set it directly.
class MemoryPrivateReveal final : public PrivateReveal {
    Q_OBJECT

  public:
    using PrivateReveal::PrivateReveal;

    bool shown() const override { return shown_; }
    void hide() override { setShown(false); }
    void setShown(bool shown);

  private:
    bool shown_ = false;
};

}  // namespace pebbla::board
