# The platform learns the game's words by registration: no file under engine/
# may name the game, its layers, its script verbs, its controller's hooks or its
# sounds. Run as: cmake -DSOURCE=<repository> -P engine_words.cmake
set(words
    "[Kk]estrava"                                        # the program's name
    "kTrack[^A-Za-z]" "kDeadly[^A-Za-z]"                 # the game's layers
    "\"(press|release|ad|throttle|brake)\""              # the game's verbs and pedals
    "RaceDown|RaceUp|BrakeDown|BrakeUp|GameManager"      # the controller and its pedal hooks
    "\"(coin|gem|fuel|magnet|boost|crash|lowFuelBeep|waterLoop|levelUp|menuMusic|teleport|bladeWhirr)\""
    "\"(bowString|bowRelease|arrowSwoosh|arrowHit)\"")
file(GLOB_RECURSE files ${SOURCE}/engine/*.h ${SOURCE}/engine/*.cpp)
set(found "")
foreach(f ${files})
  file(STRINGS ${f} lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    foreach(w ${words})
      if(line MATCHES "${w}")
        file(RELATIVE_PATH rel ${SOURCE} ${f})
        string(APPEND found "  ${rel}:${n}: ${line}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(found)
  message(FATAL_ERROR "game words in the platform (register them from the game instead):\n${found}")
endif()
