#pragma once

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>

namespace pebbla::data {

// Listeners told that the synced notes data changed as a whole (a local wipe, a sync that rewrote rows).
// UI thread only.
class DataChangeListeners {
  public:
    using Listener = std::function<void()>;

    // Returns an id for remove().
    quint64 add(Listener listener);
    void remove(quint64 id);

    // Sets the changed mark, then calls every listener once, in registration order, synchronously.
    void notifyAll();

    bool changed() const { return changed_; }
    void clearChanged() { changed_ = false; }

  private:
    std::map<quint64, std::shared_ptr<Listener>> listeners_;
    quint64 nextId_ = 1;
    bool changed_ = false;
};

}  // namespace pebbla::data
