#pragma once
// The alphabet book as lists for X-macros. Each list takes a macro ROW and calls
// it once per entry, in declaration order; the names are the contract with
// the scene data and are written here exactly as the scene data uses them.

// One row per letter: ROW(Slot, show, hide, open, close).
//
//   Slot   the letter's slot, on ActivationController (its content) and on
//          UI (its panel)
//   show   ActivationController handler: the letter's content and Spark on
//   hide   ActivationController handler: the same two off
//   open   UI handler: the letter's panel on
//   close  UI handler: the letter's panel off
//
// show is the letter in lower case and hide adds "d". The panel handlers
// are "Active" / "D" followed by the letter three times, in lower or upper
// case as each row says; they were named one by one and do not follow one
// rule, so every row spells them out.
#define ARBOOK_ALPHABET_LETTERS(ROW) \
  ROW(A, a, ad, Activeaaa, Daaa)     \
  ROW(B, b, bd, Activebbb, Dbbb)     \
  ROW(C, c, cd, Activeccc, Dccc)     \
  ROW(D, d, dd, Activeddd, Dddd)     \
  ROW(E, e, ed, ActiveEEE, Deee)     \
  ROW(F, f, fd, Activefff, Dfff)     \
  ROW(G, g, gd, Activeggg, Dggg)     \
  ROW(H, h, hd, Activehhh, Dhhh)     \
  ROW(I, i, id, ActiveIII, DIII)     \
  ROW(J, j, jd, ActiveJJJ, Djjj)     \
  ROW(K, k, kd, Activekkk, Dkkk)     \
  ROW(L, l, ld, ActiveLLL, DLLL)     \
  ROW(M, m, md, Activemmm, Dmmm)     \
  ROW(N, n, nd, Activennn, Dnnn)     \
  ROW(O, o, od, ActiveOOO, Dooo)     \
  ROW(P, p, pd, Activeppp, Dppp)     \
  ROW(Q, q, qd, ActiveQQQ, DQQQ)     \
  ROW(R, r, rd, ActiveRRR, DRRR)     \
  ROW(S, s, sd, ActiveSSS, DSSS)     \
  ROW(T, t, td, ActiveTTT, DTTT)     \
  ROW(U, u, ud, ActiveUUU, DUUU)     \
  ROW(V, v, vd, ActiveVVV, DVVV)     \
  ROW(W, w, wd, ActiveWWW, DWWW)     \
  ROW(X, x, xd, ActiveXXX, DXXX)     \
  ROW(Y, y, yd, ActiveYYY, DYYY)     \
  ROW(Z, z, zd, ActiveZZZ, DZZZ)

// The two UI objects that are not letter panels: ROW(Slot, open, close), in the
// order the UI handlers are declared (the slots themselves come joker first).
#define ARBOOK_ALPHABET_UI_EXTRAS(ROW) \
  ROW(YLight, ALightY, DLightY)        \
  ROW(joker, AJoker, DJoker)

// The sound objects of AnimalsAudion: ROW(Slot, on, off). The handler names
// mostly repeat the slot's item in lower case, but not always (helicop for
// Helicopter, violin for the slot spelled Voilin, capitals for the last two).
#define ARBOOK_ALPHABET_SOUNDS(ROW)                \
  ROW(Astronaut, astronautSoundA, astronautSoundD) \
  ROW(Bee, beeSoundA, beeSoundD)                   \
  ROW(Crab, crabSoundA, crabSoundD)                \
  ROW(Dino, dinoSoundA, dinoSoundD)                \
  ROW(Elephant, elephantSoundA, elephantSoundD)    \
  ROW(Frog, frogSoundA, frogSoundD)                \
  ROW(Gorilla, gorillaSoundA, gorillaSoundD)       \
  ROW(Helicopter, helicopSoundA, helicopSoundD)    \
  ROW(Penguin, penguinSoundA, penguinSoundD)       \
  ROW(Rhino, rhinoSoundA, rhinoSoundD)             \
  ROW(Turtle, turtleSoundA, turtleSoundD)          \
  ROW(Voilin, violinSoundA, violinSoundD)          \
  ROW(Wolf, wolfSoundA, wolfSoundD)                \
  ROW(Zebra, zebraSoundA, zebraSoundD)             \
  ROW(Joker, JokerSoundA, JokerSoundD)             \
  ROW(Spaceship, SpaceshipSoundA, SpaceshipSoundD)

// The joker character's alternatives: ROW(Slot, handler). Each handler shows
// its own alternative and hides the other four.
#define ARBOOK_ALPHABET_JOKER(ROW) \
  ROW(walk, Walk)                  \
  ROW(hiphop, HipHop)              \
  ROW(flair, Flair)                \
  ROW(bk1, BK1)                    \
  ROW(bk2, BK2)
