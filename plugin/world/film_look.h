#pragma once
// The World effect's film look page read into the film render options. The
// parameters are read through a small interface so that the reading rules
// can be checked without a host.
#include <string>

#include "film/document/film_options.h"

namespace world {

// The look parameters at one time; false when the effect has no such parameter.
class LookParams {
 public:
  virtual ~LookParams() = default;
  virtual bool number(const std::string& name, double& value) = 0;
  virtual bool integer(const std::string& name, int& value) = 0;
  virtual bool choice(const std::string& name, int& index) = 0;
  virtual bool boolean(const std::string& name, bool& value) = 0;
};

// The double parameter's value, else fallback.
double lookDouble(LookParams& params, const std::string& name, double fallback);
// The choice's option index, else 0.
int lookChoice(LookParams& params, const std::string& name);

// Every look option from the page; parameters the effect lacks keep the film's own.
sl::FilmLook applyFilmLook(LookParams& params);

}  // namespace world
