// A linked GLSL program with cached uniform locations (renderer use; needs a GL context).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include <glm/glm.hpp>

#include "engine/render/gl_object.hpp"

namespace vorlin {

class ShaderProgram {
 public:
  // Compiles and links; nullopt, with the compiler's log on standard error naming `what`, on
  // failure.
  static std::optional<ShaderProgram> build(std::string_view vertex, std::string_view fragment,
                                            std::string_view what);

  unsigned id() const { return program_.id(); }
  bool valid() const { return program_.valid(); }
  void use() const;
  // -1 for a uniform the program does not have (setters then do nothing).
  int location(const std::string& name) const;

  void set(const std::string& name, float v) const;
  void set(const std::string& name, int v) const;
  void set(const std::string& name, const glm::vec2& v) const;
  void set(const std::string& name, const glm::vec3& v) const;
  void set(const std::string& name, const glm::vec4& v) const;
  void set(const std::string& name, const glm::mat4& m) const;
  void set_array(const std::string& name, const glm::vec3* v, int count) const;
  // A number for a uniform declared float, int or bool (a wipe's "in_out" may be any of them).
  void set_number(const std::string& name, double v) const;

 private:
  struct Uniform {
    int location = -1;
    unsigned type = 0;
  };
  void read_uniforms();
  const Uniform* find(const std::string& name) const;

  GlName program_;
  std::unordered_map<std::string, Uniform> uniforms_;
};

}  // namespace vorlin
