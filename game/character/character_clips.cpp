/*
 * Writes the character's animations as poses at set times and adds them to a clip player. attacks,
 * carrying and moods return named lists of keys, many of them built from shared poses such as idle
 * and battle. add_character_clips passes each list to clip_from, which makes seven turn tracks and
 * one track for the hips' position. The tracks write straight to the bones they were made for, so
 * each character needs clips of its own, and its bones must exist for as long as those clips are
 * played.
 */
#include "game/character/character_clips.hpp"

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/clip.hpp"
#include "engine/anim/clip_player.hpp"

namespace vorlin {

namespace {

// A whole-body pose: the turn of every bone (radians, Euler) and how far the hips are moved
// from rest. Bones a pose leaves out stand at rest.
struct Pose {
  // The poses below name these fields in designated initializers, which must follow the order of
  // declaration; moving a field here breaks the poses that use it.
  Vec3 hips{0.0};
  Vec3 spine{0.0};
  Vec3 head{0.0};
  Vec3 arm_l{0.0};
  Vec3 arm_r{0.0};
  Vec3 leg_l{0.0};
  Vec3 leg_r{0.0};
  Vec3 lift{0.0};  // hips offset
};

struct Key {
  // Counted from the start of the clip.
  double time;
  Pose pose;
};

// Keys each bone's turn, and the hips' position, through the poses; the last key's time is the
// clip's length. Every clip starts and ends near rest so that replays and changes join smoothly.
Clip clip_from(const CharacterBones& b, std::vector<Key> keys) {
  Clip clip;
  // Needs at least one key, and the latest one last: an earlier time at the end would give a
  // length that leaves out the keys beyond it.
  clip.length = keys.back().time;
  // The member pointer picks which turn of the pose this track reads, so one lambda serves all
  // seven bones.
  auto turn_track = [&](Node3D* bone, Vec3 Pose::*field) {
    std::vector<Keyframe<Vec3>> frames;
    // A frame is made for every key, also where the pose leaves the bone out. Such a bone is keyed
    // to zero and moves back to rest; it doesn't hold its previous turn.
    for (const Key& k : keys) frames.push_back({k.time, k.pose.*field});
    // The setter keeps its own copy of the bone pointer, because it is called long after this
    // function has returned.
    clip.vec3_track([bone](Vec3 v) { bone->set_rotation(v); }, std::move(frames));
  };
  turn_track(b.hips, &Pose::hips);
  turn_track(b.spine, &Pose::spine);
  turn_track(b.head, &Pose::head);
  turn_track(b.arm_l, &Pose::arm_l);
  turn_track(b.arm_r, &Pose::arm_r);
  turn_track(b.leg_l, &Pose::leg_l);
  turn_track(b.leg_r, &Pose::leg_r);
  std::vector<Keyframe<Vec3>> lifts;
  for (const Key& k : keys) lifts.push_back({k.time, k.pose.lift});
  // Copied to a local so that the setter below holds the node itself and not a reference to `b`,
  // which may be gone by the time the clip plays.
  Node3D* hips = b.hips;
  // set_position replaces the whole position, so the rest position is added back; a lift of zero
  // puts the hips exactly at HIPS_REST.
  clip.vec3_track([hips](Vec3 v) { hips->set_position(CharacterBones::HIPS_REST + v); },
                  std::move(lifts));
  return clip;
}

// Arms: +Z turns the left arm out to the side (and -Z the right one); -X swings an arm forward.
constexpr double UP = 2.8;  // an arm raised above the head

Pose idle(double breathe) {
  // `breathe` runs from 0 to 1. At 0 just the arms leave rest, 0.08 out to each side; at 1 they
  // stand at 0.12, the hips are 0.01 lower, and spine and head turn slightly against each other.
  return {.spine = {breathe * 0.03, 0, 0},
          .head = {-breathe * 0.04, 0, breathe * 0.03},
          .arm_l = {0, 0, 0.08 + breathe * 0.04},
          .arm_r = {0, 0, -0.08 - breathe * 0.04},
          .lift = {0, -breathe * 0.01, 0}};
}

Pose battle(double bob) {
  // The turns about Y cancel out (0.35 - 0.2 - 0.15 = 0), so with each bone carrying the next the
  // head still looks straight ahead over the turned hips. Change one and another has to make up
  // for it. `bob` moves the hips alone, from 0.05 to 0.08 below rest.
  return {.hips = {0, 0.35, 0},
          .spine = {0.15, -0.2, 0},
          .head = {-0.1, -0.15, 0},
          .arm_l = {-1.1, 0, 0.35},
          .arm_r = {-1.3, 0, -0.35},
          .leg_l = {-0.35, 0, 0.12},
          .leg_r = {0.35, 0, -0.12},
          .lift = {0, -0.05 - bob * 0.03, 0}};
}

Pose walk(double phase) {  // phase -1..1: which leg is forward
  // Each arm turns against the leg on its own side: at phase 1 the left leg is at -0.55 and the
  // left arm at 0.6. At phase 0 arms and legs are level, the moment one leg passes the other.
  return {.spine = {0.06, phase * 0.1, 0},
          .head = {0, -phase * 0.08, 0},
          .arm_l = {0.6 * phase, 0, 0.1},
          .arm_r = {-0.6 * phase, 0, -0.1},
          .leg_l = {-0.55 * phase, 0, 0},
          .leg_r = {0.55 * phase, 0, 0},
          .lift = {0, -0.02, 0}};
}

Pose carry(double bob) {
  // UP is about 0.34 short of a half turn, so the arms point almost straight up. `bob` lowers the
  // hips by up to 0.02 while the arms keep their angle.
  return {.spine = {-0.05, 0, 0},
          .arm_l = {UP, 0, 0.3},
          .arm_r = {UP, 0, -0.3},
          .lift = {0, -bob * 0.02, 0}};
}

Pose wave(double side) {  // the right arm up, swinging
  // With `side` going between 1 and -1 the right arm swings from -2.85 to -2.15 about Z, and the
  // head tips against the spine. The left arm stays still.
  return {.spine = {0, 0, 0.05 * side},
          .head = {0, 0, -0.1 * side},
          .arm_l = {0, 0, 0.1},
          .arm_r = {0, 0, -2.5 - 0.35 * side}};
}

using Clips = std::vector<std::pair<std::string, std::vector<Key>>>;

// Attack, Attack2, Attack3 and Attack5 begin and end in battle(0), so they can follow each other
// or IdleBattle without a jump. Attack4Start begins in idle(0) and ends with the arms 1.4 out,
// where Attack4Spin holds them throughout.
Clips attacks() {
  // A spin ends at 6.28, nearly a full turn, which looks the same as 0. That is why Attack4's last
  // key still names the hips: left out, they would be keyed to 0 and unwind the whole turn between
  // 0.8 and 1.1. The keys in between keep the turn going in one direction.
  return {
      {"Attack",
       {{0.0, battle(0)},
        {0.25, {.spine = {0, 0.5, 0}, .arm_l = {-0.9, 0, 0.3}, .arm_r = {-2.2, 0, -0.6}}},
        {0.45, {.spine = {0.35, -0.45, 0}, .arm_r = {-0.6, 0, 0.3}, .lift = {0, -0.06, 0.08}}},
        {0.9, battle(0)}}},
      {"Attack2",
       {{0.0, battle(0)},
        {0.3, {.spine = {-0.1, -0.4, 0}, .arm_l = {-1.6, 0, 1.0}, .leg_l = {-0.3, 0, 0}}},
        {0.5, {.spine = {0.25, 0.5, 0}, .arm_l = {-1.5, 0, -0.4}, .lift = {0.06, -0.05, 0.05}}},
        {1.0, battle(0)}}},
      {"Attack3",
       {{0.0, battle(0)},
        {0.3, {.spine = {-0.3, 0, 0}, .arm_l = {UP, 0, 0.1}, .arm_r = {UP, 0, -0.1}}},
        {0.55,
         {.spine = {0.5, 0, 0},
          .arm_l = {-0.8, 0, 0.1},
          .arm_r = {-0.8, 0, -0.1},
          .lift = {0, -0.12, 0.06}}},
        {1.1, battle(0)}}},
      {"Attack4",
       {{0.0, battle(0)},
        {0.2, {.hips = {0, 1.6, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}},
        {0.4, {.hips = {0, 3.2, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}},
        {0.6, {.hips = {0, 4.8, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}},
        {0.8, {.hips = {0, 6.28, 0}, .arm_l = {0, 0, 1.2}, .arm_r = {0, 0, -1.2}}},
        {1.1, {.hips = {0, 6.28, 0}}}}},
      {"Attack4Start",
       {{0.0, idle(0)},
        {0.35,
         {.spine = {0.2, -0.6, 0},
          .arm_l = {-0.4, 0, 1.2},
          .arm_r = {-0.4, 0, -1.2},
          .lift = {0, -0.1, 0}}},
        {0.7, {.spine = {0.1, -0.3, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}}}},
      {"Attack4Spin",
       {{0.0, {.arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}},
        {0.15, {.hips = {0, 2.1, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}},
        {0.3, {.hips = {0, 4.2, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}},
        {0.45, {.hips = {0, 6.28, 0}, .arm_l = {0, 0, 1.4}, .arm_r = {0, 0, -1.4}}}}},
      {"Attack5",
       {{0.0, battle(0)},
        {0.3, {.spine = {0, 0.3, 0}, .leg_l = {-0.2, 0, 0.1}, .leg_r = {0.1, 0, 0}}},
        {0.5,
         {.spine = {-0.3, -0.3, 0},
          .arm_l = {0.5, 0, 0.6},
          .arm_r = {0.5, 0, -0.6},
          .leg_l = {-1.4, 0, 0},
          .lift = {0, 0.04, 0}}},
        {1.0, battle(0)}}},
  };
}

// The three clips join at carry(0): CarryStart ends there, CarryMoveIdle starts and ends there,
// and CarryThrow leaves from it and finishes in idle(0). A change to carry therefore reaches all
// three and keeps the joins intact.
Clips carrying() {
  // CarryThrow first takes the arms beyond UP, to 3.2, and then down to -1.2 within 0.2, a sweep
  // of 4.4 that makes it the fast part of the throw.
  return {
      {"CarryStart",
       {{0.0, idle(0)},
        {0.3,
         {.spine = {0.5, 0, 0},
          .arm_l = {-1.4, 0, 0.2},
          .arm_r = {-1.4, 0, -0.2},
          .leg_l = {-0.4, 0, 0},
          .leg_r = {-0.4, 0, 0},
          .lift = {0, -0.12, 0}}},
        {0.8, carry(0)}}},
      {"CarryMoveIdle", {{0.0, carry(0)}, {0.6, carry(1)}, {1.2, carry(0)}}},
      {"CarryThrow",
       {{0.0, carry(0)},
        {0.25, {.spine = {-0.3, 0, 0}, .arm_l = {3.2, 0, 0.2}, .arm_r = {3.2, 0, -0.2}}},
        {0.45,
         {.spine = {0.4, 0, 0},
          .arm_l = {-1.2, 0, 0.2},
          .arm_r = {-1.2, 0, -0.2},
          .lift = {0, 0, 0.06}}},
        {0.9, idle(0)}}},
  };
}

// Most of these leave from idle(0) and come back to it. DefendHit instead starts and ends with the
// spine and arms as Defend holds them, and SenseStart ends with the right arm where SenseSearch
// keeps it in its two middle keys, so such pairs fit together; change the shared numbers in both.
Clips moods() {
  // Two equal keys in a row hold a pose, as in Defend from 0.25 to 0.8 and Greetings2 from 0.4 to
  // 0.9. LevelUp turns the hips once round and keeps 6.28 in its last key so that they don't spin
  // back. IdleNormal, IdleBattle, Sleeping and WalkForward end on the pose they began with, so
  // they can repeat without a jump; WalkForward's phases 0, 1, 0, -1, 0 make one step with each
  // leg.
  return {
      {"Challenging",
       {{0.0, idle(0)},
        {0.3,
         {.spine = {-0.1, 0.2, 0},
          .head = {-0.2, 0, 0},
          .arm_l = {0, 0, 0.5},
          .arm_r = {-1.5, 0, -0.1}}},
        {0.6,
         {.spine = {-0.1, 0.2, 0},
          .head = {-0.2, 0, 0},
          .arm_l = {0, 0, 0.5},
          .arm_r = {-1.8, 0, 0.2}}},
        {0.9,
         {.spine = {-0.1, 0.2, 0},
          .head = {-0.2, 0, 0},
          .arm_l = {0, 0, 0.5},
          .arm_r = {-1.5, 0, -0.1}}},
        {1.4, idle(0)}}},
      {"Dance",
       {{0.0, idle(0)},
        {0.25,
         {.hips = {0, 0.3, 0.1},
          .arm_l = {0, 0, 2.4},
          .arm_r = {0, 0, -0.6},
          .leg_l = {-0.3, 0, 0.2},
          .lift = {0, 0.03, 0}}},
        {0.5, {.arm_l = {0, 0, 1.0}, .arm_r = {0, 0, -1.0}, .lift = {0, -0.05, 0}}},
        {0.75,
         {.hips = {0, -0.3, -0.1},
          .arm_l = {0, 0, 0.6},
          .arm_r = {0, 0, -2.4},
          .leg_r = {-0.3, 0, -0.2},
          .lift = {0, 0.03, 0}}},
        {1.0, idle(0)}}},
      {"Defend",
       {{0.0, battle(0)},
        {0.25,
         {.spine = {0.2, 0, 0},
          .head = {0.2, 0, 0},
          .arm_l = {-1.6, 0.4, -0.3},
          .arm_r = {-1.6, -0.4, 0.3},
          .lift = {0, -0.06, 0}}},
        {0.8,
         {.spine = {0.2, 0, 0},
          .head = {0.2, 0, 0},
          .arm_l = {-1.6, 0.4, -0.3},
          .arm_r = {-1.6, -0.4, 0.3},
          .lift = {0, -0.06, 0}}},
        {1.1, battle(0)}}},
      {"DefendHit",
       {{0.0, {.spine = {0.2, 0, 0}, .arm_l = {-1.6, 0.4, -0.3}, .arm_r = {-1.6, -0.4, 0.3}}},
        {0.12,
         {.spine = {-0.25, 0, 0},
          .head = {-0.3, 0, 0},
          .arm_l = {-1.9, 0.4, -0.3},
          .arm_r = {-1.9, -0.4, 0.3},
          .lift = {0, 0, -0.1}}},
        {0.6, {.spine = {0.2, 0, 0}, .arm_l = {-1.6, 0.4, -0.3}, .arm_r = {-1.6, -0.4, 0.3}}}}},
      {"Dizzy",
       {{0.0, idle(0)},
        {0.4,
         {.spine = {0, 0, 0.2},
          .head = {0.1, 0, 0.35},
          .arm_l = {0, 0, 0.5},
          .arm_r = {0, 0, -0.2},
          .lift = {0.03, -0.03, 0}}},
        {0.8,
         {.spine = {0.1, 0, 0},
          .head = {0.3, 0, 0},
          .arm_l = {0, 0, 0.3},
          .arm_r = {0, 0, -0.3},
          .lift = {0, -0.04, 0.03}}},
        {1.2,
         {.spine = {0, 0, -0.2},
          .head = {0.1, 0, -0.35},
          .arm_l = {0, 0, 0.2},
          .arm_r = {0, 0, -0.5},
          .lift = {-0.03, -0.03, 0}}},
        {1.6, idle(0)}}},
      {"FoundSomething",
       {{0.0, idle(0)},
        {0.3, {.spine = {0.3, 0, 0}, .head = {0.4, 0, 0}, .arm_r = {-0.8, 0, -0.1}}},
        {0.6,
         {.spine = {-0.1, 0, 0},
          .head = {-0.2, 0, 0},
          .arm_r = {UP, 0, -0.2},
          .lift = {0, 0.06, 0}}},
        {1.2, {.spine = {-0.1, 0, 0}, .head = {-0.2, 0, 0}, .arm_r = {UP, 0, -0.3}}},
        {1.6, idle(0)}}},
      {"GetUp",
       {{0.0,
         {.spine = {1.1, 0, 0},
          .head = {0.3, 0, 0},
          .arm_l = {-1.2, 0, 0.3},
          .arm_r = {-1.2, 0, -0.3},
          .leg_l = {-1.3, 0, 0},
          .leg_r = {-1.3, 0, 0},
          .lift = {0, -0.35, 0}}},
        {0.6,
         {.spine = {0.7, 0, 0},
          .leg_l = {-0.8, 0, 0},
          .leg_r = {-0.8, 0, 0},
          .lift = {0, -0.2, 0}}},
        {1.2, idle(0)}}},
      {"Greetings",
       {{0.0, idle(0)},
        {0.3, wave(1)},
        {0.6, wave(-1)},
        {0.9, wave(1)},
        {1.2, wave(-1)},
        {1.5, idle(0)}}},
      {"Greetings2",
       {{0.0, idle(0)},
        {0.4,
         {.spine = {0.6, 0, 0},
          .head = {0.2, 0, 0},
          .arm_l = {-0.3, 0, 0.1},
          .arm_r = {-0.3, 0, -0.1}}},
        {0.9,
         {.spine = {0.6, 0, 0},
          .head = {0.2, 0, 0},
          .arm_l = {-0.3, 0, 0.1},
          .arm_r = {-0.3, 0, -0.1}}},
        {1.3, idle(0)}}},
      {"IdleBattle", {{0.0, battle(0)}, {0.5, battle(1)}, {1.0, battle(0)}}},
      {"IdleNormal", {{0.0, idle(0)}, {1.0, idle(1)}, {2.0, idle(0)}}},
      {"InteractPeople",
       {{0.0, idle(0)},
        {0.4,
         {.spine = {0.05, 0.15, 0},
          .head = {0, 0.2, 0.1},
          .arm_l = {-0.4, 0, 0.3},
          .arm_r = {-1.0, 0, -0.5}}},
        {0.8,
         {.spine = {0.05, -0.1, 0},
          .head = {0, -0.1, -0.1},
          .arm_l = {-1.0, 0, 0.5},
          .arm_r = {-0.7, 0, -0.2}}},
        {1.2,
         {.spine = {0.05, 0.15, 0},
          .head = {0, 0.2, 0.1},
          .arm_l = {-0.4, 0, 0.3},
          .arm_r = {-1.0, 0, -0.5}}},
        {1.6, idle(0)}}},
      {"LevelUp",
       {{0.0, idle(0)},
        {0.3,
         {.spine = {0.2, 0, 0},
          .arm_l = {0, 0, 0.3},
          .arm_r = {0, 0, -0.3},
          .leg_l = {-0.3, 0, 0},
          .leg_r = {-0.3, 0, 0},
          .lift = {0, -0.1, 0}}},
        {0.6,
         {.hips = {0, 3.14, 0},
          .arm_l = {UP, 0, 0.4},
          .arm_r = {UP, 0, -0.4},
          .lift = {0, 0.35, 0}}},
        {0.9,
         {.hips = {0, 6.28, 0},
          .arm_l = {UP, 0, 0.4},
          .arm_r = {UP, 0, -0.4},
          .lift = {0, 0.0, 0}}},
        {1.4, {.hips = {0, 6.28, 0}}}}},
      {"SenseSearch",
       {{0.0, idle(0)},
        {0.5, {.spine = {0.2, 0.4, 0}, .head = {0.1, 0.5, 0}, .arm_r = {-1.9, 0, 0.4}}},
        {1.1, {.spine = {0.2, -0.4, 0}, .head = {0.1, -0.5, 0}, .arm_r = {-1.9, 0, 0.4}}},
        {1.6, idle(0)}}},
      {"SenseStart",
       {{0.0, idle(0)},
        {0.3, {.head = {-0.25, 0, 0}, .lift = {0, 0.04, 0}}},
        {0.7,
         {.spine = {0.2, 0, 0},
          .head = {0.1, 0, 0},
          .arm_r = {-1.9, 0, 0.4},
          .lift = {0, -0.03, 0}}}}},
      {"Sleeping",
       {{0.0,
         {.spine = {0.15, 0, 0.05},
          .head = {0.45, 0, 0.35},
          .arm_l = {0, 0, 0.05},
          .arm_r = {0, 0, -0.05},
          .lift = {0, -0.03, 0}}},
        {1.5,
         {.spine = {0.22, 0, 0.05},
          .head = {0.55, 0, 0.4},
          .arm_l = {0, 0, 0.08},
          .arm_r = {0, 0, -0.08},
          .lift = {0, -0.05, 0}}},
        {3.0,
         {.spine = {0.15, 0, 0.05},
          .head = {0.45, 0, 0.35},
          .arm_l = {0, 0, 0.05},
          .arm_r = {0, 0, -0.05},
          .lift = {0, -0.03, 0}}}}},
      {"Victory",
       {{0.0, idle(0)},
        {0.3,
         {.arm_l = {0, 0, 0.2},
          .arm_r = {0, 0, -0.2},
          .leg_l = {-0.3, 0, 0},
          .leg_r = {-0.3, 0, 0},
          .lift = {0, -0.08, 0}}},
        {0.55,
         {.head = {-0.3, 0, 0}, .arm_l = {0, 0, 2.6}, .arm_r = {0, 0, -2.6}, .lift = {0, 0.3, 0}}},
        {0.8, {.head = {-0.2, 0, 0}, .arm_l = {0, 0, 2.4}, .arm_r = {0, 0, -2.4}}},
        {1.4, {.head = {-0.2, 0, 0}, .arm_l = {0, 0, 2.6}, .arm_r = {0, 0, -2.6}}},
        {1.8, idle(0)}}},
      {"WalkForward",
       {{0.0, walk(0)}, {0.25, walk(1)}, {0.5, walk(0)}, {0.75, walk(-1)}, {1.0, walk(0)}}},
  };
}

}  // namespace

// Builds the key lists anew on each call, since the clips are tied to the given bones. The lists
// are temporaries that live until the inner loop ends, which is why their keys can be moved out.
// The names must match animations() in the catalogue: 7 attacks, 3 carrying clips and 18 moods
// make its 28 entries.
void add_character_clips(ClipPlayer& player, const CharacterBones& bones) {
  for (Clips (*group)() : {attacks, carrying, moods})
    for (auto& [name, keys] : group()) player.add_clip(name, clip_from(bones, std::move(keys)));
}

}  // namespace vorlin
