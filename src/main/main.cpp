// spades: the game binary. Everything it does is in app/GameMain.cpp.
#include "app/GameMain.h"

int main(int argc, char** argv) {
    return Spades::GameMain(argc, argv);
}
