// The framework's exceptions. Handlers do not catch them: the framework's dispatch shows
// them in the error box and the program goes on.
#pragma once

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text that is not an integer.
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// The silent exception: it ends a handler and is never shown.
class EAbort : public Exception {
 public:
  using Exception::Exception;
};
