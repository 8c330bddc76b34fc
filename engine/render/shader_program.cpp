/*
 * Builds a GLSL program from vertex and fragment source and sets its uniforms by name. build()
 * compiles both stages, links them and has read_uniforms() fill uniforms_, so the setters later
 * find locations in that table without asking the driver. Names the table lacks are skipped
 * silently, which lets one caller serve shaders with different uniforms. The setters write to
 * whichever program is current, so use() must come before them.
 */
#include "engine/render/shader_program.hpp"

#include <epoxy/gl.h>

#include <cmath>
#include <glm/gtc/type_ptr.hpp>
#include <string>

#include "engine/io/log.hpp"

namespace vorlin {

namespace {

std::string info_log(GLuint object, bool program) {
  GLint length = 0;
  if (program)
    glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
  else
    glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
  // GL counts the closing null in the length and reports 0 when there is no log, so one byte is
  // the least allocated. A 20-character log gives length 21, and the returned string keeps that
  // null as its last character.
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  if (program)
    glGetProgramInfoLog(object, length, nullptr, log.data());
  else
    glGetShaderInfoLog(object, length, nullptr, log.data());
  return log;
}

GlName compile(GLenum type, std::string_view source, std::string_view what) {
  GlName shader(GlKind::SHADER, glCreateShader(type), current_gl_life());
  const char* text = source.data();
  const auto length = static_cast<GLint>(source.size());
  // The explicit length is needed because a string_view need not end in a null.
  glShaderSource(shader.id(), 1, &text, &length);
  glCompileShader(shader.id());
  GLint ok = 0;
  glGetShaderiv(shader.id(), GL_COMPILE_STATUS, &ok);
  if (!ok) {
    log_error("Shader ", what, (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)"),
              " does not compile: ", info_log(shader.id(), false));
    // The empty name tells build() that this stage failed.
    return {};
  }
  return shader;
}

}  // namespace

std::optional<ShaderProgram> ShaderProgram::build(std::string_view vertex,
                                                  std::string_view fragment,
                                                  std::string_view what) {
  // Both stages are compiled before either is checked, so one run logs the errors of both.
  GlName vs = compile(GL_VERTEX_SHADER, vertex, what);
  GlName fs = compile(GL_FRAGMENT_SHADER, fragment, what);
  if (!vs.valid() || !fs.valid()) return std::nullopt;
  ShaderProgram p;
  p.program_ = gl_gen(GlKind::PROGRAM);
  if (!p.program_.valid()) return std::nullopt;
  glAttachShader(p.id(), vs.id());
  glAttachShader(p.id(), fs.id());
  glLinkProgram(p.id());
  GLint ok = 0;
  glGetProgramiv(p.id(), GL_LINK_STATUS, &ok);
  // The linked program keeps its own executable and no longer needs the shaders. While attached, a
  // deleted shader would stay allocated for as long as the program does.
  glDetachShader(p.id(), vs.id());
  glDetachShader(p.id(), fs.id());
  if (!ok) {
    log_error("Shader ", what, " does not link: ", info_log(p.id(), true));
    return std::nullopt;
  }
  p.read_uniforms();
  return p;
}

void ShaderProgram::read_uniforms() {
  GLint count = 0;
  glGetProgramiv(id(), GL_ACTIVE_UNIFORMS, &count);
  for (GLint i = 0; i < count; ++i) {
    char name[256];
    GLsizei length = 0;
    GLint size = 0;
    GLenum type = 0;
    glGetActiveUniform(id(), static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
    std::string key(name, static_cast<size_t>(length));
    // The location is asked for under the name GL reported, before "[0]" is cut off: "lights[0]"
    // is stored as "lights" with the location of its first element. Members of uniform blocks get
    // -1 here, which the setters skip.
    const Uniform u{glGetUniformLocation(id(), key.c_str()), type};
    // Arrays are reported as "name[0]"; callers use the bare name.
    if (key.size() > 3 && key.ends_with("[0]")) key.resize(key.size() - 3);
    uniforms_[key] = u;
  }
}

const ShaderProgram::Uniform* ShaderProgram::find(const std::string& name) const {
  auto it = uniforms_.find(name);
  return it == uniforms_.end() ? nullptr : &it->second;
}

void ShaderProgram::use() const {
  glUseProgram(id());
}

int ShaderProgram::location(const std::string& name) const {
  const Uniform* u = find(name);
  return u ? u->location : -1;
}

// The call is picked by the declared type because GL rejects a float sent to an int uniform. A
// value of 0.6 reaches a float as 0.6 but an int or bool as 1, since lround goes to the nearest
// whole number. Uniforms of other types are left unchanged.
void ShaderProgram::set_number(const std::string& name, double v) const {
  const Uniform* u = find(name);
  if (!u || u->location < 0) return;
  if (u->type == GL_INT || u->type == GL_BOOL)
    glUniform1i(u->location, static_cast<GLint>(std::lround(v)));
  else if (u->type == GL_FLOAT)
    glUniform1f(u->location, static_cast<float>(v));
}

void ShaderProgram::set(const std::string& name, float v) const {
  if (int l = location(name); l >= 0) glUniform1f(l, v);
}
void ShaderProgram::set(const std::string& name, int v) const {
  if (int l = location(name); l >= 0) glUniform1i(l, v);
}
void ShaderProgram::set(const std::string& name, const glm::vec2& v) const {
  if (int l = location(name); l >= 0) glUniform2fv(l, 1, glm::value_ptr(v));
}
void ShaderProgram::set(const std::string& name, const glm::vec3& v) const {
  if (int l = location(name); l >= 0) glUniform3fv(l, 1, glm::value_ptr(v));
}
void ShaderProgram::set(const std::string& name, const glm::vec4& v) const {
  if (int l = location(name); l >= 0) glUniform4fv(l, 1, glm::value_ptr(v));
}
void ShaderProgram::set(const std::string& name, const glm::mat4& m) const {
  // No transpose: glm stores matrices by column, as GL expects.
  if (int l = location(name); l >= 0) glUniformMatrix4fv(l, 1, GL_FALSE, glm::value_ptr(m));
}
void ShaderProgram::set_array(const std::string& name, const glm::vec3* v, int count) const {
  // `v` must point to at least `count` vectors. They fill the array from its first element, and GL
  // ignores those beyond its end.
  if (int l = location(name); l >= 0) glUniform3fv(l, count, glm::value_ptr(v[0]));
}

}  // namespace vorlin
