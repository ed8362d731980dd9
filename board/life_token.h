#pragma once

#include <memory>

namespace pebbla::board {

// Tells a suspended coroutine whether the object that started it still stands. The owner holds a
// LifeToken and ends it when it is disposed or destroyed; a coroutine takes a Watch before its first
// await and checks it after every await, before it touches anything of its owner:
//
//     auto life = life_.watch();
//     auto rows = co_await store.run(...);
//     if (!life) co_return;
class LifeToken {
  public:
    class Watch {
      public:
        Watch() = default;
        bool alive() const { return flag_ && *flag_; }
        explicit operator bool() const { return alive(); }

      private:
        friend class LifeToken;
        explicit Watch(std::shared_ptr<const bool> flag) : flag_(std::move(flag)) {}
        std::shared_ptr<const bool> flag_;
    };

    LifeToken() = default;
    ~LifeToken() { end(); }
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    Watch watch() const { return Watch(flag_); }
    bool alive() const { return *flag_; }
    // Every watch taken so far, and every one taken later, reads "gone".
    void end() { *flag_ = false; }

  private:
    std::shared_ptr<bool> flag_ = std::make_shared<bool>(true);
};

}  // namespace pebbla::board
