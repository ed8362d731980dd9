#pragma once

#include <QString>

#include <exception>

namespace pebbla::runtime {

// Base of the named failure kinds. The text form is "Kind(" detail ")"; a kind's detail never holds user
// data (note text, tokens, keys), because the text form is what reaches the log.
class NamedError : public std::exception {
  public:
    virtual QString typeName() const = 0;
    virtual QString detail() const { return {}; }

    // A kind whose text form is not "Kind(detail)" (a bare name, say) gives its own.
    virtual QString toString() const;
    const char* what() const noexcept override;

  private:
    mutable QByteArray whatCache_;
};

}  // namespace pebbla::runtime
