// The source of each module of the program: its code is the whole of the
// libraries it links (apps/arbook/CMakeLists.txt, `arbook_module`).
