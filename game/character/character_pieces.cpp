/*
 * Builds the wearable pieces of the character out of four simple shapes, each tied to a bone of
 * the skeleton. The entry function makes one set of shared meshes and one Tailor, then hands the
 * Tailor to a builder for each group of pieces. A builder walks a style table, opens a piece by
 * name with start(), and adds scaled, turned and coloured shapes, while on() switches the bone for
 * the shapes that follow. Heads and the small accessories carry their names in the code, but eyes,
 * masks, mustaches, hair, hats and bodies are matched to the catalogue by position, so table and
 * catalogue order must change together.
 */
#include "game/character/character_pieces.hpp"

#include <cmath>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <string_view>

#include "engine/render/material.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/mesh_instance_3d.hpp"
#include "game/character/character_catalogue.hpp"

namespace vorlin {

namespace {

constexpr double PI = std::numbers::pi;

enum class Shape { SPHERE, BOX, CYLINDER, CONE };

// Unit shapes (one unit across), shared by every mesh; the part's scale gives the size.
struct Shapes {
  std::shared_ptr<Mesh> sphere = Mesh::sphere(0.5, 20, 12);
  std::shared_ptr<Mesh> box = Mesh::box(Vec3(1.0));
  std::shared_ptr<Mesh> cylinder = Mesh::cylinder(0.5, 0.5, 1.0, 18);
  // A cylinder with no radius at its upper end: the tip points up along Y until a rotation turns
  // it.
  std::shared_ptr<Mesh> cone = Mesh::cylinder(0.0, 0.5, 1.0, 18);

  const std::shared_ptr<Mesh>& of(Shape s) const {
    switch (s) {
      case Shape::SPHERE:
        return sphere;
      case Shape::BOX:
        return box;
      case Shape::CYLINDER:
        return cylinder;
      case Shape::CONE:
        return cone;
    }
    // Reached only by a value outside the enum; it gives every path something to return.
    return box;
  }
};

// Adds the shapes of one piece; every shape follows the bone chosen last with on().
class Tailor {
 public:
  // Keeps references only, so the skeleton and the shapes must both outlive the tailor.
  Tailor(CharacterSkeleton& skeleton, const Shapes& shapes)
      : skeleton_(skeleton), shapes_(shapes) {}

  // Opens a new piece as a child of the skeleton and makes it the target of what follows. It has
  // to come before the first add(), which uses piece_ and bone_ unchecked. The count starts again,
  // so part names run Mouth01_1, Mouth01_2 and so on within each piece.
  Tailor& start(const std::string& name, const Node3D& bone) {
    piece_ = &skeleton_.add<CharacterPiece>(name);
    bone_ = &bone;
    count_ = 0;
    return *this;
  }
  // Changes the bone but not the piece, and stays in force until the next on() or start().
  // Positions given afterwards are relative to the new bone.
  Tailor& on(const Node3D& bone) {
    bone_ = &bone;
    return *this;
  }
  // The position is the shape's centre in the bone's space and the size its full extent, because
  // the meshes are one unit across. Rotations are in radians.
  Tailor& add(Shape shape, const char* color, Vec3 position, Vec3 size, Vec3 rotation = Vec3(0.0)) {
    auto& mesh = piece_->add<MeshInstance3D>(piece_->name() + "_" + std::to_string(++count_),
                                             shapes_.of(shape), material(color));
    Transform rest;
    // The size is applied first, along the shape's own axes, and the turn after it. In the other
    // order a turned shape with unequal sides would come out skewed.
    rest.basis = basis_from_euler(rotation) * Mat3(size.x, 0, 0, 0, size.y, 0, 0, 0, size.z);
    rest.origin = position;
    piece_->bind(mesh, *bone_, rest);
    return *this;
  }
  // The same shape on both sides of the body (x mirrored, and the turn about Y and Z with it).
  Tailor& pair(Shape shape, const char* color, Vec3 position, Vec3 size,
               Vec3 rotation = Vec3(0.0)) {
    add(shape, color, position, size, rotation);
    // A mirror across x = 0 reverses turns about Y and Z but leaves the one about X. The bunny ear
    // at x 0.12 turned by -0.15 about Z gets a twin at -0.12 turned by 0.15. A pair adds two to
    // the part count.
    return add(shape, color, {-position.x, position.y, position.z}, size,
               {rotation.x, -rotation.y, -rotation.z});
  }

 private:
  // One material per colour string, made on first use and shared by later parts of that colour,
  // across pieces too. The key is a std::string, so the text is compared and not the pointer.
  // Altering a returned material would recolour the other parts using it.
  std::shared_ptr<Material> material(const char* color) {
    auto& m = materials_[color];
    if (!m) m = Material::make(Color::hex(color));
    return m;
  }

  CharacterSkeleton& skeleton_;
  const Shapes& shapes_;
  std::map<std::string, std::shared_ptr<Material>> materials_;
  // Null until the first start().
  CharacterPiece* piece_ = nullptr;
  const Node3D* bone_ = nullptr;
  int count_ = 0;
};

// The head bone sits at the neck; the head is a ball of this radius centred above it.
constexpr double HEAD_R = 0.31;
constexpr double HEAD_Y = 0.3;
// 0.3 + 0.31 = 0.61, the level from which hats, horns and crowns are measured. The built head is
// slightly flattened, 1.9 radii high, so its real top is at about 0.59 and things placed at this
// level nearly touch it.
constexpr double HEAD_TOP = HEAD_Y + HEAD_R;
constexpr double FACE_Z = 0.27;  // where features sit on the front of the head
constexpr double EYE_Y = HEAD_Y + 0.01;

const char* const WHITE = "fbfaf6";
const char* const INK = "2a2230";
const char* const GOLD = "f2c14e";
const char* const SILVER = "c9d1db";

// The accessory `offset` places after `first` in the catalogue: numbered runs are styled from
// tables in catalogue order (the mustaches run on from AC10 into AC11).
const std::string& accessory_after(std::string_view first, int offset) {
  const auto& list = character::head_pieces();
  // at() throws when a run would pass the end of the catalogue. A name inserted in the middle of a
  // run raises no error: the styles after it simply land on other names.
  return list.at(static_cast<size_t>(character::index_of(list, first) + offset));
}

// --- Heads ---

struct HeadStyle {
  const char* name;
  const char* skin;
  // Chooses the parts added to the ball and neck that every head shares.
  enum { HUMAN, FEMALE, CRITTER, ELF, ARMOUR } kind;
  const char* trim;  // ears, cheeks or the helmet's metal
};

// The names stand in the table itself, so the order of its rows does not matter here.
void build_heads(Tailor& t, const CharacterBones& b) {
  static const HeadStyle styles[] = {
      {"Head01_Male", "f1c6a0", HeadStyle::HUMAN, "e3ad86"},
      {"Head02_Female", "f6d2b4", HeadStyle::FEMALE, "f39aa8"},
      {"Head03_Blue04", "7fb6ef", HeadStyle::CRITTER, "5d93d0"},
      {"Head03_Brwon02", "b98a63", HeadStyle::CRITTER, "936542"},
      {"Head03_Grey06", "b4b8c0", HeadStyle::CRITTER, "8d929c"},
      {"Head03_Purple05", "b592e0", HeadStyle::CRITTER, "9170c2"},
      {"Head03_Red03", "ef8a7a", HeadStyle::CRITTER, "d26557"},
      {"Head03_Yellow01", "f6d56a", HeadStyle::CRITTER, "ddb445"},
      {"Head04_Blue04", "8cc4f2", HeadStyle::ELF, "6aa2d6"},
      {"HeadArmor01", "f1c6a0", HeadStyle::ARMOUR, "b9c2cc"},
      {"HeadArmor02", "f1c6a0", HeadStyle::ARMOUR, "e0b24a"},
      {"HeadArmor03", "f1c6a0", HeadStyle::ARMOUR, "b0764a"},
      {"HeadArmor04", "f1c6a0", HeadStyle::ARMOUR, "4a4f5c"},
      {"HeadArmor05", "f1c6a0", HeadStyle::ARMOUR, "c8463f"},
  };
  for (const HeadStyle& s : styles) {
    t.start(s.name, *b.head)
        .add(Shape::SPHERE, s.skin, {0, HEAD_Y, 0}, {2 * HEAD_R, 1.9 * HEAD_R, 1.9 * HEAD_R})
        .add(Shape::CYLINDER, s.skin, {0, 0.02, 0}, {0.16, 0.1, 0.16});
    // Critters get a lower nose of their own in the switch, and elves none. Under a helmet the
    // trim is the metal's colour, so the nose takes a fixed skin tone instead.
    if (s.kind == HeadStyle::HUMAN || s.kind == HeadStyle::FEMALE || s.kind == HeadStyle::ARMOUR)
      t.add(Shape::SPHERE, s.kind == HeadStyle::ARMOUR ? "e3ad86" : s.trim,
            {0, HEAD_Y - 0.05, 0.29}, {0.06, 0.05, 0.05});
    switch (s.kind) {
      case HeadStyle::HUMAN:
        t.pair(Shape::SPHERE, s.trim, {0.3, HEAD_Y, 0.0}, {0.08, 0.13, 0.1});
        break;
      case HeadStyle::FEMALE:
        t.pair(Shape::SPHERE, s.skin, {0.3, HEAD_Y, 0.0}, {0.07, 0.11, 0.09})
            .pair(Shape::SPHERE, s.trim, {0.17, HEAD_Y - 0.09, 0.235}, {0.09, 0.05, 0.03});
        break;
      case HeadStyle::CRITTER:
        t.pair(Shape::SPHERE, s.skin, {0.2, HEAD_TOP - 0.06, -0.02}, {0.15, 0.15, 0.1})
            .pair(Shape::SPHERE, s.trim, {0.2, HEAD_TOP - 0.06, 0.02}, {0.08, 0.08, 0.04})
            .add(Shape::SPHERE, s.trim, {0, HEAD_Y - 0.06, 0.27}, {0.07, 0.05, 0.05});
        break;
      case HeadStyle::ELF:
        // A turn of -1.15, about 66 degrees, lays the cone over so that its tip points outwards
        // and a little up; pair() mirrors it for the other ear.
        t.pair(Shape::CONE, s.trim, {0.33, HEAD_Y + 0.06, -0.02}, {0.09, 0.26, 0.06},
               {0, 0, -1.15});
        break;
      case HeadStyle::ARMOUR:
        // The shell is 0.7 across against the head's 0.62 and reaches up to 0.73, so the crown of
        // the head stays inside it. Its underside narrows above the face and leaves the eyes free.
        t.add(Shape::SPHERE, s.trim, {0, HEAD_Y + 0.2, -0.02}, {0.7, 0.46, 0.7})
            .add(Shape::CYLINDER, s.trim, {0, HEAD_Y + 0.12, -0.02}, {0.7, 0.05, 0.7})
            .pair(Shape::BOX, s.trim, {0.28, HEAD_Y - 0.12, 0.06}, {0.06, 0.2, 0.18})
            .add(Shape::BOX, s.trim, {0, HEAD_Y + 0.07, 0.3}, {0.04, 0.16, 0.04})
            .add(Shape::BOX, GOLD, {0, HEAD_TOP + 0.04, -0.04}, {0.05, 0.1, 0.36});
        break;
    }
  }
}

// --- Eyes and mouths ---

struct EyeStyle {
  const char* iris;
  double width, height;
  enum { ROUND, SLEEPY, HAPPY, SHINY, ANGRY } kind;
};

void build_eyes(Tailor& t, const CharacterBones& b) {
  // Twelve rows in the order of eyes_pieces(). The loop below runs over the catalogue's names and
  // not over the rows, so the table needs at least as many rows as there are names.
  static const EyeStyle styles[] = {
      {"3a2a1e", 0.1, 0.12, EyeStyle::SHINY},  {"3b6fd1", 0.11, 0.13, EyeStyle::SHINY},
      {"2f8f4e", 0.1, 0.12, EyeStyle::ROUND},  {INK, 0.07, 0.09, EyeStyle::ROUND},
      {"6b3fa0", 0.12, 0.14, EyeStyle::SHINY}, {INK, 0.1, 0.04, EyeStyle::HAPPY},
      {"3a2a1e", 0.1, 0.1, EyeStyle::SLEEPY},  {"c0392b", 0.1, 0.11, EyeStyle::ANGRY},
      {"e39b1f", 0.12, 0.12, EyeStyle::ROUND}, {"1d8fa8", 0.09, 0.14, EyeStyle::SHINY},
      {INK, 0.1, 0.11, EyeStyle::ANGRY},       {"d0477a", 0.11, 0.12, EyeStyle::SHINY},
  };
  const auto& names = character::eyes_pieces();
  for (size_t i = 0; i < names.size(); ++i) {
    const EyeStyle& s = styles[i];
    t.start(names[i], *b.head);
    const double x = 0.11;
    switch (s.kind) {
      // The eye is a mere line: half of 0.04 gives a bar 0.02 high, with no white behind it.
      case EyeStyle::HAPPY:
        t.pair(Shape::BOX, s.iris, {x, EYE_Y, FACE_Z + 0.02}, {s.width, s.height * 0.5, 0.03},
               {0, 0, 0.2});
        break;
      // The lid covers the upper part of the eye and is the foremost layer, or the iris would show
      // through it. Its colour is fixed and does not follow the head's skin.
      case EyeStyle::SLEEPY:
        t.pair(Shape::SPHERE, WHITE, {x, EYE_Y, FACE_Z}, {s.width, s.height, 0.06})
            .pair(Shape::SPHERE, s.iris, {x, EYE_Y - 0.015, FACE_Z + 0.025},
                  {s.width * 0.6, s.height * 0.55, 0.03})
            .pair(Shape::BOX, "e0b08c", {x, EYE_Y + 0.03, FACE_Z + 0.03},
                  {s.width * 1.1, s.height * 0.45, 0.03});
        break;
      // Round, shiny and angry eyes share the white and the iris; the two tests below add what
      // sets the latter two apart. The layers step forward so that none hides the next: the white
      // ends at z 0.30, the iris at 0.31 and the glint at 0.315.
      default:
        t.pair(Shape::SPHERE, WHITE, {x, EYE_Y, FACE_Z}, {s.width, s.height, 0.06})
            .pair(Shape::SPHERE, s.iris, {x, EYE_Y - 0.01, FACE_Z + 0.025},
                  {s.width * 0.65, s.height * 0.7, 0.03});
        // The glint is mirrored with the eye, so it sits towards the outer side of both.
        if (s.kind == EyeStyle::SHINY)
          t.pair(Shape::SPHERE, WHITE, {x + 0.015, EYE_Y + 0.02, FACE_Z + 0.04},
                 {0.025, 0.025, 0.01});
        if (s.kind == EyeStyle::ANGRY)
          t.pair(Shape::BOX, INK, {x, EYE_Y + 0.085, FACE_Z + 0.02}, {0.1, 0.022, 0.03},
                 {0, 0, -0.35});
        break;
    }
  }
}

// Tongue and teeth are separate shapes whose fronts stand slightly ahead of the mouth behind them,
// for example 0.292 for the teeth of Mouth03 against 0.285. Moved back by 0.01 they would vanish
// inside it.
void build_mouths(Tailor& t, const CharacterBones& b) {
  const double y = HEAD_Y - 0.13;
  t.start("Mouth01", *b.head)
      .add(Shape::SPHERE, "a8323e", {0, y, FACE_Z - 0.01}, {0.11, 0.045, 0.05})
      .add(Shape::SPHERE, "f08a8a", {0, y - 0.008, FACE_Z + 0.005}, {0.06, 0.02, 0.03});
  t.start("Mouth02", *b.head)
      .add(Shape::SPHERE, "6b1f2a", {0, y, FACE_Z - 0.01}, {0.07, 0.07, 0.05});
  t.start("Mouth03", *b.head)
      .add(Shape::SPHERE, "8c2a35", {0, y, FACE_Z - 0.01}, {0.16, 0.06, 0.05})
      .add(Shape::BOX, WHITE, {0, y + 0.012, FACE_Z + 0.012}, {0.11, 0.02, 0.02});
}

// --- Accessories (hair, hats, masks, horns, ...) ---

void build_small_accessories(Tailor& t, const CharacterBones& b) {
  const Node3D& h = *b.head;
  // Two balls make the lobes, and a cone turned by half a circle about X makes the point, since
  // its tip would otherwise face up.
  t.start("AC01_Heart", h)
      .pair(Shape::SPHERE, "ef476f", {0.05, HEAD_TOP + 0.17, 0}, {0.11, 0.11, 0.07})
      .add(Shape::CONE, "ef476f", {0, HEAD_TOP + 0.1, 0}, {0.14, 0.1, 0.07}, {PI, 0, 0});
  t.start("AC02_Leaf", h)
      .add(Shape::CYLINDER, "5a8f3a", {0, HEAD_TOP + 0.04, 0}, {0.02, 0.1, 0.02})
      .add(Shape::SPHERE, "7cc24a", {0.07, HEAD_TOP + 0.1, 0}, {0.15, 0.03, 0.08}, {0, 0, 0.4})
      .add(Shape::SPHERE, "6ab53c", {-0.06, HEAD_TOP + 0.09, 0}, {0.12, 0.03, 0.07}, {0, 0, -0.4});
  t.start("AC03_BlackGlass", h)
      .pair(Shape::BOX, "1e1e26", {0.11, EYE_Y, FACE_Z + 0.06}, {0.14, 0.09, 0.02})
      .add(Shape::BOX, "1e1e26", {0, EYE_Y + 0.02, FACE_Z + 0.06}, {0.1, 0.02, 0.02})
      .pair(Shape::BOX, "1e1e26", {0.24, EYE_Y + 0.02, 0.12}, {0.02, 0.02, 0.26});
  // A cylinder stands along Y. The quarter turn about X makes its round face look forward, and the
  // middle value of the size becomes the thickness from front to back.
  t.start("AC03_NerdGlass", h)
      .pair(Shape::CYLINDER, "3b2b20", {0.11, EYE_Y, FACE_Z + 0.06}, {0.14, 0.015, 0.14},
            {PI / 2, 0, 0})
      .pair(Shape::CYLINDER, "dfeffa", {0.11, EYE_Y, FACE_Z + 0.062}, {0.11, 0.01, 0.11},
            {PI / 2, 0, 0})
      .add(Shape::BOX, "3b2b20", {0, EYE_Y + 0.01, FACE_Z + 0.06}, {0.06, 0.015, 0.015})
      .pair(Shape::BOX, "3b2b20", {0.24, EYE_Y + 0.01, 0.12}, {0.015, 0.015, 0.26});
  // The green discs are centred on the front ends of the tubes: 0.27 + 0.1 + half of 0.16 is 0.45,
  // the same as 0.27 + 0.18. Change the tube's length and the disc must move with it.
  t.start("AC03_NightVision", h)
      .add(Shape::BOX, "3d4a3a", {0, HEAD_TOP - 0.02, 0}, {0.66, 0.06, 0.5})
      .pair(Shape::CYLINDER, "3d4a3a", {0.1, EYE_Y + 0.02, FACE_Z + 0.1}, {0.1, 0.16, 0.1},
            {PI / 2, 0, 0})
      .pair(Shape::CYLINDER, "7dff7a", {0.1, EYE_Y + 0.02, FACE_Z + 0.18}, {0.08, 0.01, 0.08},
            {PI / 2, 0, 0});
  // The halo is two discs and not a ring. The pale one is narrower and its top is 0.0075 higher,
  // so from above the gold shows only as a rim.
  t.start("AC04_AngelEars", h)
      .add(Shape::CYLINDER, GOLD, {0, HEAD_TOP + 0.12, 0}, {0.42, 0.025, 0.42})
      .add(Shape::CYLINDER, "fff4c0", {0, HEAD_TOP + 0.125, 0}, {0.34, 0.03, 0.34})
      .pair(Shape::SPHERE, WHITE, {0.32, HEAD_Y + 0.05, -0.08}, {0.06, 0.2, 0.14}, {0.3, 0, -0.4});
  // The ball's place follows from the rod's: half its length of 0.2, tilted by 0.3, puts the tip
  // about 0.03 further out and 0.096 higher than its centre, at x 0.13 and 0.176 above HEAD_TOP.
  t.start("AC04_AnthenaEars", h)
      .pair(Shape::CYLINDER, INK, {0.1, HEAD_TOP + 0.08, 0}, {0.02, 0.2, 0.02}, {0, 0, -0.3})
      .pair(Shape::SPHERE, "ffd23f", {0.135, HEAD_TOP + 0.19, 0}, {0.07, 0.07, 0.07});
  t.start("AC04_BunnyEars", h)
      .pair(Shape::SPHERE, WHITE, {0.12, HEAD_TOP + 0.16, -0.02}, {0.1, 0.42, 0.06}, {0, 0, -0.15})
      .pair(Shape::SPHERE, "f7a8c0", {0.12, HEAD_TOP + 0.16, 0.012}, {0.05, 0.32, 0.04},
            {0, 0, -0.15});
  t.start("AC04_ShortEars", h)
      .pair(Shape::CONE, "c98a5a", {0.19, HEAD_TOP + 0.0, 0}, {0.14, 0.16, 0.08}, {0, 0, -0.45})
      .pair(Shape::CONE, "f1b9a0", {0.19, HEAD_TOP - 0.005, 0.02}, {0.08, 0.1, 0.04},
            {0, 0, -0.45});
  struct Horn {
    const char* name;
    const char* color;
    // The tilt is a turn about Z for the horn on the positive x side; negative values lean it
    // outwards. A single horn ignores it and leans forward by a fixed amount.
    double x, length, width, tilt;
    bool single;
  };
  static const Horn horns[] = {
      {"AC05_Horn01", "f3ead8", 0.16, 0.2, 0.08, -0.35, false},
      {"AC05_Horn02", "7a4b2a", 0.2, 0.28, 0.1, -0.7, false},
      {"AC05_Horn03", "f7e06a", 0.0, 0.3, 0.1, 0.0, true},
      {"AC05_Horn04", "c8463f", 0.14, 0.14, 0.07, -0.2, false},
  };
  for (const Horn& horn : horns) {
    t.start(horn.name, h);
    // Raised by half the length, so an upright horn has its base 0.02 below HEAD_TOP however long
    // it is. With a length of 0.3 the centre is at 0.74 and the base at 0.59.
    const Vec3 at{horn.x, HEAD_TOP - 0.02 + horn.length / 2, horn.single ? 0.1 : 0.0};
    const Vec3 size{horn.width, horn.length, horn.width};
    if (horn.single)
      t.add(Shape::CONE, horn.color, at, size, {0.35, 0, 0});
    else
      t.pair(Shape::CONE, horn.color, at, size, {0, 0, horn.tilt});
  }
  struct Crown {
    const char* name;
    const char* metal;
    const char* jewel;
    int spikes;
  };
  static const Crown crowns[] = {{"AC06_Crown01", GOLD, "e63946", 5},
                                 {"AC06_Crown02", SILVER, "3a86ff", 6},
                                 {"AC06_Crown03", "f4a259", "2ec4b6", 4}};
  for (const Crown& c : crowns) {
    t.start(c.name, h).add(Shape::CYLINDER, c.metal, {0, HEAD_TOP - 0.02, 0}, {0.36, 0.1, 0.36});
    for (int i = 0; i < c.spikes; ++i) {
      // Spreads the spikes evenly round the band, starting at the front: five stand 72 degrees
      // apart, and the first is right above the jewel.
      const double a = 2 * PI * i / c.spikes;
      t.add(Shape::CONE, c.metal, {0.16 * std::sin(a), HEAD_TOP + 0.08, 0.16 * std::cos(a)},
            {0.07, 0.1, 0.07});
    }
    // 0.18 is the radius of the band, so half of the jewel stands out of it.
    t.add(Shape::SPHERE, c.jewel, {0, HEAD_TOP - 0.02, 0.18}, {0.05, 0.05, 0.03});
  }
  // Added with add() and not pair(), so one eye stays free. The strap is a thin slab, 0.64 square,
  // that passes right through the head; only its edge shows, as a band.
  t.start("AC07_PiratePatch", h)
      .add(Shape::CYLINDER, INK, {0.11, EYE_Y, FACE_Z + 0.04}, {0.13, 0.02, 0.13}, {PI / 2, 0, 0})
      .add(Shape::BOX, INK, {0, EYE_Y + 0.07, 0}, {0.64, 0.025, 0.64}, {0, 0, -0.35});
  t.start("AC09_Ribbon", h)
      .pair(Shape::SPHERE, "e64980", {0.21, HEAD_TOP - 0.02, 0.05}, {0.14, 0.1, 0.05},
            {0, 0.6, 0.5})
      .add(Shape::SPHERE, "c2255c", {0.15, HEAD_TOP, 0.09}, {0.06, 0.06, 0.05});
}

void build_masks_and_mustaches(Tailor& t, const CharacterBones& b) {
  const Node3D& h = *b.head;
  // One colour per mask, in catalogue order from AC08_NinjaMask01; the loop's eight steps and the
  // eight colours go together.
  static const char* const mask_colors[] = {"2b2d42", "c1121f", "1d3557", "2a9d8f",
                                            "6a4c93", "f4a261", "ffffff", "588157"};
  for (int i = 0; i < 8; ++i) {
    const std::string name = accessory_after("AC08_NinjaMask01", i);
    // The ball wraps the lower face and the ring the forehead. The ring's lower edge is at 0.415
    // and the ball curves back above the nose, which leaves the eyes at 0.31 uncovered.
    t.start(name, h)
        .add(Shape::SPHERE, mask_colors[i], {0, HEAD_Y - 0.1, 0.02}, {0.64, 0.26, 0.62})
        .add(Shape::CYLINDER, mask_colors[i], {0, HEAD_Y + 0.15, 0}, {0.64, 0.07, 0.64});
    if (i % 2 == 1)  // the knotted tails behind the head
      t.pair(Shape::BOX, mask_colors[i], {0.05, HEAD_Y + 0.12, -0.34}, {0.04, 0.16, 0.03},
             {0.4, 0, 0.3});
  }
  struct Mustache {
    const char* color;
    // Passed on as the turn about Z, opposite for the two halves; 0.0 gives a straight bar.
    double width, height, droop;
  };
  static const Mustache mustaches[] = {
      {"4a3020", 0.1, 0.045, 0.25}, {"1f1a17", 0.12, 0.04, 0.45}, {"a0522d", 0.09, 0.05, 0.0},
      {"d9d9d9", 0.13, 0.05, 0.3},  {"e0a53a", 0.1, 0.035, -0.3}, {"3d2b1f", 0.14, 0.06, 0.6},
      {"2b2d42", 0.08, 0.03, 0.1},  {"7f5539", 0.12, 0.05, -0.5}, {"f2f2f2", 0.11, 0.045, 0.4},
      {"b5651d", 0.1, 0.04, 0.2},   {"111111", 0.15, 0.04, 0.0},
  };
  // Eleven steps for the eleven rows above. A new mustache needs both a row here and a name in the
  // catalogue's run.
  for (int i = 0; i < 11; ++i) {
    const Mustache& m = mustaches[i];
    const std::string name = accessory_after("AC10_Mustache01", i);
    // Each half is centred at 0.45 of its width, a little less than half, so the two overlap in
    // the middle. With a width of 0.1 and no turn they share 0.01.
    t.start(name, h).pair(Shape::SPHERE, m.color, {m.width * 0.45, HEAD_Y - 0.085, FACE_Z + 0.03},
                          {m.width, m.height, 0.05}, {0, 0, m.droop});
  }
}

// One colour serves all the parts of a hair style; the kind decides what is added to the common
// cap and fringe.
struct HairStyle {
  const char* color;
  enum { CAP, SPIKY, LONG, BUN, PONYTAIL, MOHAWK, CURLY } kind;
};

void build_hair(Tailor& t, const CharacterBones& b) {
  static const HairStyle styles[] = {
      {"5b3a29", HairStyle::CAP},      {"f2c14e", HairStyle::SPIKY},
      {"2b2024", HairStyle::LONG},     {"c0502e", HairStyle::BUN},
      {"8e5a3c", HairStyle::PONYTAIL}, {"3a86ff", HairStyle::MOHAWK},
      {"f6f1e9", HairStyle::CURLY},    {"1b1b1f", HairStyle::SPIKY},
      {"e67fb0", HairStyle::LONG},     {"7b4b2a", HairStyle::CURLY},
      {"9b5de5", HairStyle::BUN},      {"d8a05f", HairStyle::CAP},
      {"2a9d8f", HairStyle::PONYTAIL},
  };
  // Thirteen steps for the thirteen rows, matched with the names that follow Hair01 in the
  // catalogue.
  for (int i = 0; i < 13; ++i) {
    const HairStyle& s = styles[i];
    // The cap is wider than the head and set back by 0.05, so it covers the crown without hiding
    // the eyes. The flat ball in front is a fringe swept to one side.
    t.start(accessory_after("Hair01", i), *b.head)
        .add(Shape::SPHERE, s.color, {0, HEAD_Y + 0.12, -0.05}, {0.66, 0.5, 0.62})
        .add(Shape::SPHERE, s.color, {0.05, HEAD_Y + 0.2, 0.17}, {0.42, 0.14, 0.2}, {0, 0, -0.2});
    switch (s.kind) {
      case HairStyle::CAP:
        t.pair(Shape::SPHERE, s.color, {0.28, HEAD_Y - 0.02, 0.0}, {0.1, 0.22, 0.16});
        break;
      case HairStyle::SPIKY:
        // Five cones from x -0.2 to 0.2 whose turn runs from 0.5 to -0.5, so they fan outwards and
        // the middle one, at k = 2, does not lean sideways.
        for (int k = 0; k < 5; ++k)
          t.add(Shape::CONE, s.color, {-0.2 + 0.1 * k, HEAD_TOP + 0.02, -0.02 + 0.02 * (k % 2)},
                {0.12, 0.2, 0.12}, {-0.2, 0, 0.5 - 0.25 * k});
        break;
      case HairStyle::LONG:
        // The hair behind ends at z 0.04, well short of the face; only the narrow strands at the
        // sides come further forward.
        t.add(Shape::SPHERE, s.color, {0, HEAD_Y - 0.12, -0.14}, {0.62, 0.62, 0.36})
            .pair(Shape::SPHERE, s.color, {0.27, HEAD_Y - 0.14, 0.02}, {0.12, 0.46, 0.18});
        break;
      case HairStyle::BUN:
        t.add(Shape::SPHERE, s.color, {0, HEAD_TOP + 0.06, -0.08}, {0.24, 0.22, 0.24});
        break;
      case HairStyle::PONYTAIL:
        t.add(Shape::SPHERE, s.color, {0, HEAD_Y + 0.05, -0.36}, {0.16, 0.16, 0.16})
            .add(Shape::SPHERE, s.color, {0, HEAD_Y - 0.14, -0.4}, {0.16, 0.38, 0.16},
                 {0.25, 0, 0});
        break;
      case HairStyle::MOHAWK:
        // The row runs from the front to the back, z 0.12 to -0.24, and the lean changes with it:
        // 0.3 forward for the first cone, then upright, then 0.3 and 0.6 backwards.
        for (int k = 0; k < 4; ++k)
          t.add(Shape::CONE, s.color, {0, HEAD_TOP + 0.03, 0.12 - 0.12 * k}, {0.07, 0.24, 0.14},
                {-0.3 * k + 0.3, 0, 0});
        break;
      case HairStyle::CURLY:
        // Eight curls, 45 degrees apart, on a slightly oval ring. Each is 0.2 wide, about as wide
        // as the gap between their centres, so they close into a wreath.
        for (int k = 0; k < 8; ++k) {
          const double a = 2 * PI * k / 8;
          t.add(Shape::SPHERE, s.color,
                {0.26 * std::sin(a), HEAD_Y + 0.22, -0.02 + 0.24 * std::cos(a)}, {0.2, 0.18, 0.2});
        }
        break;
    }
  }
}

// The band colour goes to whatever sets off the main part: a ribbon, visor, bobble, star or ridge,
// depending on the kind.
struct HatStyle {
  const char* color;
  const char* band;
  enum { TOP, CAP, BEANIE, WIZARD, COWBOY, BERET, BOWLER, PARTY, CHEF, HELMET } kind;
};

void build_hats(Tailor& t, const CharacterBones& b) {
  static const HatStyle styles[] = {
      {"2b2d42", "c1121f", HatStyle::TOP},    {"e63946", WHITE, HatStyle::CAP},
      {"2a9d8f", "f4f1de", HatStyle::BEANIE}, {"5a189a", GOLD, HatStyle::WIZARD},
      {"a0673b", "5e3a1e", HatStyle::COWBOY}, {"d62828", INK, HatStyle::BERET},
      {"343a40", "6c757d", HatStyle::BOWLER}, {"ffb703", "219ebc", HatStyle::PARTY},
      {WHITE, "e9ecef", HatStyle::CHEF},      {"ffba08", INK, HatStyle::HELMET},
      {"3a86ff", WHITE, HatStyle::CAP},       {"f4a261", "e76f51", HatStyle::BEANIE},
      {"8338ec", "ffbe0b", HatStyle::PARTY},  {"1b4332", GOLD, HatStyle::TOP},
  };
  const double top = HEAD_TOP;
  // Fourteen steps for the fourteen rows, matched with the names that follow Hat01 in the
  // catalogue.
  for (int i = 0; i < 14; ++i) {
    const HatStyle& s = styles[i];
    t.start(accessory_after("Hat01", i), *b.head);
    switch (s.kind) {
      // The ribbon is 0.39 across and the crown 0.38; at equal widths the two surfaces would
      // coincide and flicker. The crown starts just inside the brim, so no gap shows.
      case HatStyle::TOP:
        t.add(Shape::CYLINDER, s.color, {0, top - 0.06, 0}, {0.62, 0.03, 0.62})
            .add(Shape::CYLINDER, s.color, {0, top + 0.12, 0}, {0.38, 0.34, 0.38})
            .add(Shape::CYLINDER, s.band, {0, top + 0.0, 0}, {0.39, 0.07, 0.39});
        break;
      // The visor is a flat disc half buried in the dome: it reaches z 0.42 where the dome ends at
      // 0.32, so only the front part is seen.
      case HatStyle::CAP:
        t.add(Shape::SPHERE, s.color, {0, HEAD_Y + 0.17, -0.01}, {0.66, 0.42, 0.66})
            .add(Shape::CYLINDER, s.band, {0, HEAD_Y + 0.17, 0.27}, {0.42, 0.03, 0.3});
        break;
      case HatStyle::BEANIE:
        t.add(Shape::SPHERE, s.color, {0, HEAD_Y + 0.18, -0.01}, {0.66, 0.44, 0.66})
            .add(Shape::CYLINDER, s.band, {0, HEAD_Y + 0.14, -0.01}, {0.66, 0.08, 0.67})
            .add(Shape::SPHERE, s.band, {0, top + 0.09, 0}, {0.14, 0.14, 0.14});
        break;
      // The small negative turn about X leans the tip of the cone backwards.
      case HatStyle::WIZARD:
        t.add(Shape::CYLINDER, s.color, {0, top - 0.07, 0}, {0.8, 0.03, 0.8})
            .add(Shape::CONE, s.color, {0, top + 0.2, -0.03}, {0.44, 0.56, 0.44}, {-0.15, 0, 0})
            .add(Shape::SPHERE, s.band, {0.1, top + 0.1, 0.16}, {0.07, 0.07, 0.03});
        break;
      // A flattened ball serves as the brim: it is wider than deep and thins out towards the edge,
      // which a cylinder would not do.
      case HatStyle::COWBOY:
        t.add(Shape::SPHERE, s.color, {0, top - 0.06, 0}, {0.9, 0.05, 0.8})
            .add(Shape::SPHERE, s.color, {0, top + 0.04, 0}, {0.42, 0.26, 0.42})
            .add(Shape::CYLINDER, s.band, {0, top - 0.01, 0}, {0.42, 0.05, 0.42});
        break;
      case HatStyle::BERET:
        t.add(Shape::SPHERE, s.color, {0.04, top - 0.03, -0.02}, {0.64, 0.16, 0.62}, {0, 0, -0.15})
            .add(Shape::CYLINDER, s.band, {0.06, top + 0.06, -0.02}, {0.03, 0.05, 0.03});
        break;
      case HatStyle::BOWLER:
        t.add(Shape::CYLINDER, s.color, {0, top - 0.07, 0}, {0.6, 0.03, 0.6})
            .add(Shape::SPHERE, s.color, {0, top + 0.0, 0}, {0.42, 0.3, 0.42})
            .add(Shape::CYLINDER, s.band, {0, top - 0.04, 0}, {0.43, 0.05, 0.43});
        break;
      // The cone's tip is at 0.12 + 0.18 = 0.30 above HEAD_TOP, and the ball at 0.31 sits on it.
      case HatStyle::PARTY:
        t.add(Shape::CONE, s.color, {0, top + 0.12, 0}, {0.3, 0.36, 0.3})
            .add(Shape::SPHERE, s.band, {0, top + 0.31, 0}, {0.08, 0.08, 0.08})
            .add(Shape::CYLINDER, s.band, {0, top + 0.0, 0}, {0.28, 0.04, 0.28});
        break;
      case HatStyle::CHEF:
        t.add(Shape::CYLINDER, s.color, {0, top + 0.03, 0}, {0.5, 0.16, 0.5})
            .add(Shape::SPHERE, s.color, {0, top + 0.16, 0}, {0.6, 0.26, 0.6})
            .add(Shape::CYLINDER, s.band, {0, top - 0.04, 0}, {0.52, 0.05, 0.52});
        break;
      case HatStyle::HELMET:
        t.add(Shape::SPHERE, s.color, {0, HEAD_Y + 0.18, -0.01}, {0.7, 0.46, 0.7})
            .add(Shape::CYLINDER, s.color, {0, HEAD_Y + 0.13, 0}, {0.78, 0.03, 0.78})
            .add(Shape::BOX, s.band, {0, top + 0.02, 0}, {0.06, 0.06, 0.5});
        break;
    }
  }
}

// --- Bodies ---

struct BodyStyle {
  // The colour of the trunk and arms, and also of a dress's skirt and the shoulder plates of
  // armour.
  const char* shirt;
  const char* trousers;
  const char* shoes;
  // Used according to the kind: belt, waistband, breastplate, hood and pocket, or buttons.
  const char* accent;
  enum { TUNIC, DRESS, ARMOUR, HOODIE, OVERALLS } kind;
};

// A body is one piece spread over six bones: spine, hips, both legs and both arms. That lets the
// limbs move on their own while the whole body is still shown or hidden under a single name.
void build_bodies(Tailor& t, const CharacterBones& b) {
  static const BodyStyle styles[] = {
      {"4f86c6", "3b4a6b", "5a3b2a", "f2c14e", BodyStyle::TUNIC},
      {"e76f51", "2a9d8f", "3d2b1f", "f4a261", BodyStyle::HOODIE},
      {"f28cb1", "f7d6e0", "b5446e", WHITE, BodyStyle::DRESS},
      {"b9c2cc", "59606b", "3a3f47", GOLD, BodyStyle::ARMOUR},
      {"f7f3e3", "4f7cac", "8b5e3c", "e63946", BodyStyle::OVERALLS},
      {"2a9d8f", "264653", "1b1b1f", "e9c46a", BodyStyle::TUNIC},
      {"9b5de5", "f15bb5", "3a0ca3", "fee440", BodyStyle::DRESS},
      {"6a994e", "386641", "4a3020", "f2e8cf", BodyStyle::HOODIE},
      {"e0b24a", "7a5c2e", "4a3020", "c1121f", BodyStyle::ARMOUR},
      {"ffb703", "023047", "fb8500", "8ecae6", BodyStyle::OVERALLS},
      {"d62828", "1d3557", "2b2d42", "fcbf49", BodyStyle::TUNIC},
      {"8ecae6", "219ebc", "023047", WHITE, BodyStyle::HOODIE},
      {"fefae0", "bc6c25", "606c38", "dda15e", BodyStyle::DRESS},
      {"4a4f5c", "2b2d42", "1b1b1f", "c8463f", BodyStyle::ARMOUR},
      {"f4a261", "6d597a", "355070", "e56b6f", BodyStyle::OVERALLS},
      {"ef476f", "073b4c", "118ab2", "ffd166", BodyStyle::TUNIC},
      {"c77dff", "3c096c", "240046", "e0aaff", BodyStyle::HOODIE},
      {"90e0ef", "0077b6", "03045e", WHITE, BodyStyle::DRESS},
      {"b0764a", "6f4518", "3b2a1a", "d9d9d9", BodyStyle::ARMOUR},
      {"80ed99", "22577a", "38a3a5", "57cc99", BodyStyle::OVERALLS},
  };
  const auto& names = character::bodies();
  // As with the eyes, the loop follows the catalogue, so the twenty rows must not be fewer than
  // the names in bodies().
  for (size_t i = 0; i < names.size(); ++i) {
    const BodyStyle& s = styles[i];
    const bool dress = s.kind == BodyStyle::DRESS;
    t.start(names[i], *b.spine)
        .add(Shape::SPHERE, s.shirt, {0, 0.22, 0}, {0.48, 0.52, 0.36})
        .on(*b.hips)
        .add(Shape::SPHERE, s.trousers, {0, 0.0, 0}, {0.42, 0.26, 0.32});
    // The leg hangs from its bone, from -0.01 down to -0.51, and the shoe begins at -0.47. This
    // overlap hides the joint. A dress has pale legs instead of trousers.
    for (Node3D* leg : {b.leg_l, b.leg_r})
      t.on(*leg)
          .add(Shape::CYLINDER, dress ? "f3ede3" : s.trousers, {0, -0.26, 0}, {0.14, 0.5, 0.14})
          .add(Shape::SPHERE, s.shoes, {0, -0.53, 0.04}, {0.17, 0.12, 0.26});
    // The ball at the bone's origin fills the shoulder, so that no gap opens when the arm swings.
    // Both arms get the same values because these shapes are centred on the bone.
    for (Node3D* arm : {b.arm_l, b.arm_r})
      t.on(*arm)
          .add(Shape::SPHERE, s.shirt, {0, 0.0, 0}, {0.15, 0.15, 0.15})
          .add(Shape::CYLINDER, s.shirt, {0, -0.18, 0}, {0.12, 0.34, 0.12})
          .add(Shape::SPHERE, WHITE, {0, -0.39, 0}, {0.15, 0.15, 0.15});
    // The loops above leave the tailor on the right arm, so each case has to choose its bone
    // before it adds a shape, or the part would swing with that arm.
    switch (s.kind) {
      case BodyStyle::TUNIC:
        t.on(*b.spine)
            .add(Shape::CYLINDER, s.accent, {0, 0.03, 0}, {0.47, 0.06, 0.36})
            .add(Shape::BOX, GOLD, {0, 0.03, 0.18}, {0.07, 0.05, 0.02});
        break;
      case BodyStyle::DRESS:
        // The skirt hangs on the hips and not on a leg, so it keeps its shape while the legs move
        // beneath it. The cone's wide end is at the bottom, 0.24 below the bone.
        t.on(*b.hips)
            .add(Shape::CONE, s.shirt, {0, -0.04, 0}, {0.62, 0.4, 0.5})
            .add(Shape::CYLINDER, s.accent, {0, 0.1, 0}, {0.42, 0.04, 0.34});
        break;
      case BodyStyle::ARMOUR:
        // The shoulder plates are mirrored by hand, 0.02 and -0.02, because they belong to
        // different bones; pair() would tie both to the same one.
        t.on(*b.spine)
            .add(Shape::BOX, s.accent, {0, 0.24, 0.15}, {0.3, 0.28, 0.08})
            .on(*b.arm_l)
            .add(Shape::SPHERE, s.shirt, {0.02, 0.02, 0}, {0.22, 0.16, 0.22})
            .on(*b.arm_r)
            .add(Shape::SPHERE, s.shirt, {-0.02, 0.02, 0}, {0.22, 0.16, 0.22});
        break;
      case BodyStyle::HOODIE:
        t.on(*b.spine)
            .add(Shape::CYLINDER, s.accent, {0, 0.45, -0.02}, {0.3, 0.08, 0.26})
            .add(Shape::BOX, s.accent, {0, 0.1, 0.16}, {0.22, 0.1, 0.04})
            .pair(Shape::CYLINDER, WHITE, {0.05, 0.3, 0.16}, {0.015, 0.16, 0.015});
        break;
      case BodyStyle::OVERALLS:
        // The bib and straps take the colour of the trousers, so that they read as one garment
        // over the shirt.
        t.on(*b.spine)
            .add(Shape::BOX, s.trousers, {0, 0.14, 0.14}, {0.26, 0.22, 0.08})
            .pair(Shape::BOX, s.trousers, {0.1, 0.33, 0.1}, {0.05, 0.2, 0.06}, {-0.3, 0, 0})
            .pair(Shape::SPHERE, s.accent, {0.1, 0.24, 0.18}, {0.04, 0.04, 0.02});
        break;
    }
  }
}

}  // namespace

// Expects the bones to be set, as the builders dereference them unchecked. Each call adds a full
// set of pieces to the skeleton, so a second call on the same one would add them again.
void build_character_pieces(CharacterSkeleton& skeleton, const CharacterBones& bones) {
  // Declared before the tailor, which holds a reference to it. Sharing one tailor lets all the
  // builders draw on the same meshes and the same materials per colour.
  const Shapes shapes;
  Tailor tailor(skeleton, shapes);
  build_small_accessories(tailor, bones);
  build_masks_and_mustaches(tailor, bones);
  build_hair(tailor, bones);
  build_hats(tailor, bones);
  build_heads(tailor, bones);
  build_eyes(tailor, bones);
  build_mouths(tailor, bones);
  build_bodies(tailor, bones);
}

}  // namespace vorlin
