/*
 * Runs the engine with this game's setup and returns its exit code.
 */
#include "content/game_setup.h"
#include "engine/app/app.h"

int main(int argc, char** argv) { return kes::runApp(argc, argv, kestrava::gameSetup()); }
