# Families of generated art, written as SVG into ${ART_GEN} at configure time (file(CONFIGURE) leaves an
# unchanged file alone, so only what a template change touches is rendered again). Pure CMake: it runs on
# any machine that can configure the build.
#
#   atlas/Poker1Atlas/   the parts of the card face style "1": suit marks, big suits, aces, court
#                        pictures, the 26 number pictures (black "1"-"13", red "14"-"26")
#   atlas/Poker2Atlas/   face "2", the four-colour deck: the same parts in four inks, 52 number pictures
#   atlas/Poker3Atlas/   face "3", large indices: classic inks, 52 tall number pictures
#   atlas/AvatarsAtlas/  the player portraits avatar_1 ... avatar_14
#   picture/             table backgrounds "table1".."table4" (JPEG, named by their address), their
#                        thumbnails tablePlots/table<n>.jpg, and card backs "back1".."back4"
set(ART_GENERATED_INPUTS ${CMAKE_CURRENT_LIST_FILE})

set_property(GLOBAL PROPERTY ART_GENERATED_FILES "")
function(art_write rel content)
  file(CONFIGURE OUTPUT ${ART_GEN}/${rel} CONTENT "${content}" @ONLY)
  set_property(GLOBAL APPEND PROPERTY ART_GENERATED_FILES ${ART_GEN}/${rel})
endfunction()

# --- suits (1 spades, 2 hearts, 3 clubs, 4 diamonds), drawn in a 100 x 100 box ----------------------
set(SUIT_PATH_1 "M50 3 C41 17 25 28 14 39 C3 50 2 63 8 72 C15 83 31 85 43 75 C42 84 38 91 31 97 L69 97 C62 91 58 84 57 75 C69 85 85 83 92 72 C98 63 97 50 86 39 C75 28 59 17 50 3 Z")
set(SUIT_PATH_2 "M50 95 C38 82 22 70 12 57 C2 44 2 28 12 17 C22 6 40 7 50 22 C60 7 78 6 88 17 C98 28 98 44 88 57 C78 70 62 82 50 95 Z")
set(SUIT_PATH_3 "M50 4 C63 4 72 14 72 26 C72 33 69 38 65 42 C68 41 71 40 74 40 C87 40 97 50 97 62 C97 74 87 84 74 84 C66 84 59 80 55 73 C55 84 60 91 67 97 L33 97 C40 91 45 84 45 73 C41 80 34 84 26 84 C13 84 3 74 3 62 C3 50 13 40 26 40 C29 40 32 41 35 42 C31 38 28 33 28 26 C28 14 37 4 50 4 Z")
set(SUIT_PATH_4 "M50 2 C58 18 72 34 90 50 C72 66 58 82 50 98 C42 82 28 66 10 50 C28 34 42 18 50 2 Z")
# ink of the suits: top and bottom of a soft vertical gradient
set(SUIT_TOP_1 "#3b4458") 
set(SUIT_BOT_1 "#141925")
set(SUIT_TOP_2 "#f0524a")
set(SUIT_BOT_2 "#b81f1f")
set(SUIT_TOP_3 "#3b4458")
set(SUIT_BOT_3 "#141925")
set(SUIT_TOP_4 "#f0524a")
set(SUIT_BOT_4 "#b81f1f")
# robes of the court pictures
set(ROBE_1 "#2a3a5e")
set(ROBE_2 "#b3262e")
set(ROBE_3 "#2c5a45")
set(ROBE_4 "#c4471f")

set(SUIT_GRADIENT [=[<defs><linearGradient id="ink" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="@TOP@"/><stop offset="1" stop-color="@BOT@"/></linearGradient></defs>]=])

macro(art_face_suits FACE_ATLAS)
foreach(s 1 2 3 4)
  set(PATH "${SUIT_PATH_${s}}")
  set(TOP "${SUIT_TOP_${s}}")
  set(BOT "${SUIT_BOT_${s}}")
  string(CONFIGURE "${SUIT_GRADIENT}" GRAD @ONLY)
  set(ROBE "${ROBE_${s}}")

  # small suit mark beside the number
  art_write(atlas/${FACE_ATLAS}/Suit_${s}_s.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="54" height="54" viewBox="-3 -3 106 106">@GRAD@<path d="@PATH@" fill="url(#ink)"/></svg>
]=])
  # big suit of the two to the ten
  art_write(atlas/${FACE_ATLAS}/Suit_${s}.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="150" height="150" viewBox="-4 -4 108 108">@GRAD@<path d="@PATH@" fill="url(#ink)"/><path d="@PATH@" fill="none" stroke="#ffffff" stroke-opacity="0.18" stroke-width="1.5" transform="translate(50 50) scale(0.86) translate(-50 -50)"/></svg>
]=])
  # the ace: the suit inside a gold ring with a fine inner line
  art_write(atlas/${FACE_ATLAS}/Suit_${s}_a.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="180" height="180" viewBox="0 0 180 180">@GRAD@
<defs><linearGradient id="gold" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#f7dc7a"/><stop offset="0.5" stop-color="#c99a2e"/><stop offset="1" stop-color="#f0cf6a"/></linearGradient></defs>
<circle cx="90" cy="90" r="84" fill="#fbf6ea" stroke="url(#gold)" stroke-width="6"/>
<circle cx="90" cy="90" r="74" fill="none" stroke="#c99a2e" stroke-width="1.5" stroke-dasharray="3 4"/>
<g transform="translate(32 30) scale(1.16)"><path d="@PATH@" fill="url(#ink)"/></g>
<path d="M90 18 l4 8 l-4 8 l-4 -8 z M90 146 l4 8 l-4 8 l-4 -8 z M18 90 l8 -4 l8 4 l-8 4 z M146 90 l8 -4 l8 4 l-8 4 z" fill="#c99a2e"/>
</svg>
]=])

  # court pictures: a framed bust in the suit's robe with the suit on the chest
  set(COURT_HEAD [=[<svg xmlns="http://www.w3.org/2000/svg" width="150" height="196" viewBox="0 0 150 196">
<defs><linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#fdf8ec"/><stop offset="1" stop-color="#efe3c6"/></linearGradient>
<linearGradient id="gold" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="#f7dc7a"/><stop offset="0.5" stop-color="#c99a2e"/><stop offset="1" stop-color="#f0cf6a"/></linearGradient>
<clipPath id="frame"><rect x="4" y="4" width="142" height="188" rx="14"/></clipPath></defs>
<rect x="4" y="4" width="142" height="188" rx="14" fill="url(#bg)"/>
<g clip-path="url(#frame)">
<circle cx="75" cy="92" r="64" fill="@ROBE@" fill-opacity="0.10"/>
]=])
  set(COURT_BODY [=[<path d="M12 200 C16 156 44 138 75 138 C106 138 134 156 138 200 Z" fill="@ROBE@"/>
<path d="M52 141 L75 176 L98 141" fill="none" stroke="url(#gold)" stroke-width="6" stroke-linejoin="round"/>
<g transform="translate(63 158) scale(0.24)"><path d="@PATH@" fill="#fbf1d2"/></g>
<rect x="66" y="122" width="18" height="20" rx="6" fill="#e9b68b"/>
]=])
  set(COURT_FACE [=[<circle cx="75" cy="98" r="29" fill="#f3c9a0"/>
<circle cx="64" cy="98" r="3.2" fill="#2a2a2a"/><circle cx="86" cy="98" r="3.2" fill="#2a2a2a"/>
<circle cx="58" cy="108" r="5" fill="#f09a8a" fill-opacity="0.45"/><circle cx="92" cy="108" r="5" fill="#f09a8a" fill-opacity="0.45"/>
]=])
  set(COURT_TAIL [=[</g>
<rect x="4" y="4" width="142" height="188" rx="14" fill="none" stroke="@ROBE@" stroke-width="3"/>
<rect x="10" y="10" width="130" height="176" rx="10" fill="none" stroke="url(#gold)" stroke-width="1.6"/>
</svg>
]=])
  # king: full beard and a tall crown
    set(COURT_K_1 [=[
<path d="M46 100 C46 134 60 142 75 142 C90 142 104 134 104 100 C98 116 88 118 75 118 C62 118 52 116 46 100 Z" fill="#8d8d94"/>
<path d="M62 113 C68 108 82 108 88 113 C82 111 68 111 62 113 Z" fill="#6e6e76"/>
<path d="M68 122 C72 126 78 126 82 122" fill="none" stroke="#5a3a2a" stroke-width="2" stroke-linecap="round"/>
<path d="M44 80 L48 44 L62 62 L75 36 L88 62 L102 44 L106 80 Z" fill="url(#gold)" stroke="#a77a1a" stroke-width="2" stroke-linejoin="round"/>
<circle cx="75" cy="66" r="5" fill="@ROBE@"/><circle cx="58" cy="71" r="3.5" fill="#ffffff"/><circle cx="92" cy="71" r="3.5" fill="#ffffff"/>
<rect x="44" y="76" width="62" height="8" rx="3" fill="#a77a1a"/>
]=])
  art_write(atlas/${FACE_ATLAS}/Suit_${s}_K.svg "${COURT_HEAD}${COURT_BODY}${COURT_FACE}${COURT_K_1}${COURT_TAIL}")
  # queen: long hair and a tiara
    set(COURT_Q_1 [=[
<path d="M40 100 C38 64 54 62 75 62 C96 62 112 64 110 100 C110 130 104 146 96 150 L54 150 C46 146 40 130 40 100 Z" fill="#7a4524"/>
]=])
  set(COURT_Q_2 [=[
<path d="M47 96 C48 72 62 68 75 68 C88 68 102 72 103 96 C96 82 86 78 75 78 C64 78 54 82 47 96 Z" fill="#8a5130"/>
<path d="M67 111 C71 115 79 115 83 111" fill="none" stroke="#c0392b" stroke-width="2.6" stroke-linecap="round"/>
<path d="M52 72 C58 58 66 62 75 48 C84 62 92 58 98 72 Z" fill="url(#gold)" stroke="#a77a1a" stroke-width="1.8" stroke-linejoin="round"/>
<circle cx="75" cy="62" r="4.5" fill="@ROBE@"/>
<circle cx="48" cy="118" r="4" fill="url(#gold)"/><circle cx="102" cy="118" r="4" fill="url(#gold)"/>
]=])
  art_write(atlas/${FACE_ATLAS}/Suit_${s}_Q.svg "${COURT_HEAD}${COURT_Q_1}${COURT_BODY}${COURT_FACE}${COURT_Q_2}${COURT_TAIL}")
  # jack: a young face and a feathered cap
    set(COURT_J_1 [=[
<path d="M68 110 C72 114 78 114 82 110" fill="none" stroke="#5a3a2a" stroke-width="2.2" stroke-linecap="round"/>
<path d="M47 92 C50 78 62 74 75 74 C88 74 100 78 103 92 C94 84 84 84 75 86 C66 84 56 84 47 92 Z" fill="#5b3a22"/>
<path d="M40 80 C40 58 58 50 78 50 C98 50 112 60 110 80 C96 72 56 72 40 80 Z" fill="@ROBE@"/>
<rect x="42" y="74" width="66" height="9" rx="4" fill="url(#gold)"/>
<path d="M100 62 C112 40 128 34 136 30 C128 44 118 56 104 70 Z" fill="#fbf1d2" stroke="#c99a2e" stroke-width="1.5"/>
]=])
  art_write(atlas/${FACE_ATLAS}/Suit_${s}_J.svg "${COURT_HEAD}${COURT_BODY}${COURT_FACE}${COURT_J_1}${COURT_TAIL}")
endforeach()
endmacro()

# Face "1": the classic two-colour deck.
art_face_suits(Poker1Atlas)
# Face "3": the large-index face keeps the classic inks (its own numbers and template make it larger).
art_face_suits(Poker3Atlas)
# Face "2": the four-colour deck, spades black, hearts red, clubs green, diamonds blue. The shapes stay
# the same four, so the suits stay apart in greyscale too.
set(SUIT_TOP_3 "#35b865")
set(SUIT_BOT_3 "#13672f")
set(SUIT_TOP_4 "#4a8cf0")
set(SUIT_BOT_4 "#1846a8")
set(ROBE_3 "#1f6e3a")
set(ROBE_4 "#1f4e9e")
art_face_suits(Poker2Atlas)
set(SUIT_TOP_3 "#3b4458")
set(SUIT_BOT_3 "#141925")
set(SUIT_TOP_4 "#f0524a")
set(SUIT_BOT_4 "#b81f1f")
set(ROBE_3 "#2c5a45")
set(ROBE_4 "#c4471f")

# The card ground, shadow and glows are the same for every face.
foreach(face Poker2Atlas Poker3Atlas)
  foreach(part Face yinying faguang2 guang_4)
    file(READ ${CMAKE_CURRENT_LIST_DIR}/atlas/Poker1Atlas/${part}.svg PART_SVG)
    file(CONFIGURE OUTPUT ${ART_GEN}/atlas/${face}/${part}.svg CONTENT "${PART_SVG}")
    set_property(GLOBAL APPEND PROPERTY ART_GENERATED_FILES ${ART_GEN}/atlas/${face}/${part}.svg)
  endforeach()
endforeach()
foreach(part Face yinying faguang2 guang_4)
  list(APPEND ART_GENERATED_INPUTS ${CMAKE_CURRENT_LIST_DIR}/atlas/Poker1Atlas/${part}.svg)
endforeach()

# --- number pictures: "1"-"13" black two to ace, "14"-"26" the same in red -------------------------
set(RANKS 2 3 4 5 6 7 8 9 10 J Q K A)
foreach(i RANGE 1 26)
  math(EXPR r "(${i} - 1) % 13")
  list(GET RANKS ${r} RANK)
  if(i LESS_EQUAL 13)
    set(INK "#1b202c")
  else()
    set(INK "#c62424")
  endif()
  if(RANK STREQUAL "10")
    set(SQUEEZE "transform=\"translate(40 0) scale(0.64 1) translate(-40 0)\" letter-spacing=\"-5\"")
  else()
    set(SQUEEZE "")
  endif()
  art_write(atlas/Poker1Atlas/${i}.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="80" height="84" viewBox="0 0 80 84"><text x="40" y="73" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="76" fill="@INK@" @SQUEEZE@>@RANK@</text></svg>
]=])
endforeach()

# --- face "2": one number picture per card ("1"-"52") in the ink of its suit ------------------------
set(INK_1 "#1b202c")
set(INK_2 "#c62424")
set(INK_3 "#1e8a3c")
set(INK_4 "#1f5fc8")
foreach(i RANGE 1 52)
  math(EXPR r "(${i} - 1) % 13")
  math(EXPR su "(${i} - 1) / 13 + 1")
  list(GET RANKS ${r} RANK)
  set(INK "${INK_${su}}")
  if(RANK STREQUAL "10")
    set(SQUEEZE "transform=\"translate(40 0) scale(0.64 1) translate(-40 0)\" letter-spacing=\"-5\"")
  else()
    set(SQUEEZE "")
  endif()
  art_write(atlas/Poker2Atlas/${i}.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="80" height="84" viewBox="0 0 80 84"><text x="40" y="73" text-anchor="middle" font-family="DejaVu Sans" font-weight="bold" font-size="76" fill="@INK@" @SQUEEZE@>@RANK@</text></svg>
]=])
endforeach()

# --- face "3": large indices, tall condensed numbers ("1"-"52", black and red) for small screens -----
foreach(i RANGE 1 52)
  math(EXPR r "(${i} - 1) % 13")
  math(EXPR su "(${i} - 1) / 13 + 1")
  list(GET RANKS ${r} RANK)
  if(su EQUAL 2 OR su EQUAL 4)
    set(INK "#c41c1c")
  else()
    set(INK "#10141e")
  endif()
  if(RANK STREQUAL "10")
    set(SQUEEZE "transform=\"translate(46 0) scale(0.66 1) translate(-46 0)\" letter-spacing=\"-8\"")
  else()
    set(SQUEEZE "")
  endif()
  art_write(atlas/Poker3Atlas/${i}.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="92" height="124" viewBox="0 0 92 124"><text x="46" y="112" text-anchor="middle" font-family="DejaVu Sans Condensed" font-weight="bold" font-size="124" fill="@INK@" @SQUEEZE@>@RANK@</text></svg>
]=])
endforeach()

# --- card backs: a lattice in the style's colour inside a white border, a spade medallion -----------
set(BACK_NAMES back1 back2 back3 back4)
set(BACK_A_back1 "#2f66c4")
set(BACK_B_back1 "#173b80")
set(BACK_A_back2 "#d23a3a")
set(BACK_B_back2 "#8c1c22")
set(BACK_A_back3 "#2e9a62")
set(BACK_B_back3 "#145a3a")
set(BACK_A_back4 "#7a4cc4")
set(BACK_B_back4 "#34195e")
set(PATH "${SUIT_PATH_1}")
foreach(b IN LISTS BACK_NAMES)
  set(A "${BACK_A_${b}}")
  set(B "${BACK_B_${b}}")
  art_write(picture/${b}.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="240" height="336" viewBox="0 0 240 336">
<defs>
<linearGradient id="fill" x1="0" y1="0" x2="1" y2="1"><stop offset="0" stop-color="@A@"/><stop offset="1" stop-color="@B@"/></linearGradient>
<pattern id="lattice" width="24" height="24" patternUnits="userSpaceOnUse" patternTransform="rotate(45 120 168)">
<rect width="24" height="24" fill="none"/><path d="M0 0 H24 M0 0 V24" stroke="#ffffff" stroke-opacity="0.22" stroke-width="2"/>
<circle cx="12" cy="12" r="2.2" fill="#ffffff" fill-opacity="0.25"/></pattern>
<clipPath id="inner"><rect x="12" y="12" width="216" height="312" rx="12"/></clipPath>
</defs>
<rect x="1" y="1" width="238" height="334" rx="20" fill="#fbfaf6" stroke="#c9c3b4" stroke-width="2"/>
<rect x="12" y="12" width="216" height="312" rx="12" fill="url(#fill)"/>
<g clip-path="url(#inner)"><rect x="0" y="0" width="240" height="336" fill="url(#lattice)"/></g>
<rect x="20" y="20" width="200" height="296" rx="8" fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="2"/>
<circle cx="120" cy="168" r="50" fill="@B@" stroke="#f4d26b" stroke-width="4"/>
<circle cx="120" cy="168" r="42" fill="none" stroke="#ffffff" stroke-opacity="0.5" stroke-width="1.5"/>
<g transform="translate(92 138) scale(0.56)"><path d="@PATH@" fill="#fbf6ea"/></g>
</svg>
]=])
endforeach()

# --- table felts: a lit centre, darker edges, fine felt grain and a faint table line -----------------
set(TABLE_NAMES table1 table2 table3 table4)
set(FELT_A_table1 "#2f9160")
set(FELT_B_table1 "#0e4a2d")
set(FELT_A_table2 "#2f6fa8")
set(FELT_B_table2 "#10304f")
set(FELT_A_table3 "#9a3a4a")
set(FELT_B_table3 "#4a1320")
set(FELT_A_table4 "#5a6878")
set(FELT_B_table4 "#1a2028")
set(TABLE_SVG [=[<svg xmlns="http://www.w3.org/2000/svg" width="@W@" height="@H@" viewBox="0 0 1080 2400">
<defs>
<radialGradient id="felt" cx="540" cy="1150" r="1500" gradientUnits="userSpaceOnUse"><stop offset="0" stop-color="@A@"/><stop offset="0.55" stop-color="@M@"/><stop offset="1" stop-color="@B@"/></radialGradient>
<filter id="grain" x="0" y="0" width="100%" height="100%"><feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2" seed="7"/><feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 0.10 0"/></filter>
<radialGradient id="vignette" cx="540" cy="1200" r="1400" gradientUnits="userSpaceOnUse"><stop offset="0.6" stop-color="#000000" stop-opacity="0"/><stop offset="1" stop-color="#000000" stop-opacity="0.45"/></radialGradient>
</defs>
<rect width="1080" height="2400" fill="url(#felt)"/>
<rect width="1080" height="2400" filter="url(#grain)"/>
<rect width="1080" height="2400" fill="url(#vignette)"/>
<rect x="70" y="420" width="940" height="1500" rx="300" fill="none" stroke="#ffffff" stroke-opacity="0.09" stroke-width="5"/>
<rect x="92" y="442" width="896" height="1456" rx="280" fill="none" stroke="#ffffff" stroke-opacity="0.05" stroke-width="2"/>
<g transform="translate(440 1050) scale(2)" opacity="0.06"><path d="@PATH@" fill="#ffffff"/></g>
</svg>
]=])
foreach(t IN LISTS TABLE_NAMES)
  set(A "${FELT_A_${t}}")
  set(B "${FELT_B_${t}}")
  set(M "${FELT_A_${t}}")
  string(REPLACE "#" "" hex "${A}")
  set(M "${B}")
  set(W 1080)
  set(H 2400)
  string(CONFIGURE "${TABLE_SVG}" big @ONLY)
  # "table1@jpg": written as JPEG under the address "table1"
  art_write(picture/${t}@jpg.svg "${big}")
  set(W 270)
  set(H 600)
  string(CONFIGURE "${TABLE_SVG}" small @ONLY)
  art_write(picture/tablePlots/${t}.jpg.svg "${small}")
endforeach()

# --- avatars: friendly portraits on coloured rounds ---------------------------------------------------
# id | background | skin | hair | shirt | hair style (short, long, bun, cap, curly, bald)
set(AVATARS
  "1|#5b8def|#f1c7a1|#3b2a20|#2f4f8f|short"
  "2|#f0a04b|#e8b48a|#6b3a1f|#b84a2a|long"
  "3|#5fbf8f|#c98e63|#1c1410|#2e6b4f|curly"
  "4|#c774d6|#f4d1b5|#d9a441|#6a3a8a|bun"
  "5|#ef6b6b|#a86c46|#1a1a1a|#8a2f2f|cap"
  "6|#4cc3c9|#f0c8a6|#9a9aa2|#2d6670|bald"
  "7|#f2c94c|#d7a07a|#3a2416|#8a6a1f|long"
  "8|#8f9bff|#8a5a3c|#2a1a12|#3a3f8f|short"
  "9|#6fcf97|#f4d1b5|#b5651d|#1f6f4a|bun"
  "10|#f2994a|#c98e63|#2a1a12|#7a3a10|cap"
  "11|#56ccf2|#f1c7a1|#e0c068|#1f5f8a|long"
  "12|#bb6bd9|#8a5a3c|#141010|#5a2a7a|curly"
  "13|#eb5757|#f0c8a6|#5a3a22|#7a1f1f|short"
  "14|#9b9b9b|#e8b48a|#c9c9cf|#3a3a4a|bald")
foreach(entry IN LISTS AVATARS)
  string(REPLACE "|" ";" f "${entry}")
  list(GET f 0 ID)
  list(GET f 1 BG)
  list(GET f 2 SKIN)
  list(GET f 3 HAIR)
  list(GET f 4 SHIRT)
  list(GET f 5 STYLE)
  set(BACKHAIR "")
  set(FRONTHAIR "")
  if(STYLE STREQUAL "short")
    set(FRONTHAIR "<path d='M42 62 C42 36 58 28 70 28 C86 28 99 38 98 62 C92 50 82 46 70 46 C58 46 48 50 42 62 Z' fill='${HAIR}'/>")
  elseif(STYLE STREQUAL "long")
    set(BACKHAIR "<path d='M36 70 C32 34 52 26 70 26 C90 26 108 34 104 70 C106 96 102 112 96 118 L44 118 C38 112 34 96 36 70 Z' fill='${HAIR}'/>")
    set(FRONTHAIR "<path d='M42 64 C42 40 56 32 70 32 C84 32 98 40 98 64 C90 50 80 44 70 44 C60 44 50 50 42 64 Z' fill='${HAIR}'/>")
  elseif(STYLE STREQUAL "curly")
    set(FRONTHAIR "<g fill='${HAIR}'><circle cx='48' cy='50' r='11'/><circle cx='60' cy='38' r='12'/><circle cx='76' cy='36' r='12'/><circle cx='90' cy='46' r='11'/><circle cx='96' cy='60' r='8'/><circle cx='44' cy='62' r='8'/></g>")
  elseif(STYLE STREQUAL "bun")
    set(BACKHAIR "<circle cx='70' cy='22' r='14' fill='${HAIR}'/>")
    set(FRONTHAIR "<path d='M41 66 C40 40 56 30 70 30 C84 30 100 40 99 66 C94 48 82 42 70 42 C58 42 46 48 41 66 Z' fill='${HAIR}'/>")
  elseif(STYLE STREQUAL "cap")
    set(FRONTHAIR "<path d='M40 56 C40 34 56 26 70 26 C86 26 100 34 100 56 Z' fill='${SHIRT}'/><path d='M70 52 C86 52 104 54 114 60 C104 62 86 60 70 58 Z' fill='${SHIRT}'/><circle cx='70' cy='27' r='4' fill='#ffffff'/>")
  else()
    set(FRONTHAIR "<path d='M40 70 C38 60 42 54 44 52 L46 70 Z M100 70 C102 60 98 54 96 52 L94 70 Z' fill='${HAIR}'/>")
  endif()
  art_write(atlas/AvatarsAtlas/avatar_${ID}.svg [=[<svg xmlns="http://www.w3.org/2000/svg" width="140" height="140" viewBox="0 0 140 140">
<defs><clipPath id="round"><circle cx="70" cy="70" r="68"/></clipPath>
<radialGradient id="bg" cx="0.5" cy="0.35" r="0.7"><stop offset="0" stop-color="#ffffff" stop-opacity="0.35"/><stop offset="1" stop-color="#ffffff" stop-opacity="0"/></radialGradient></defs>
<g clip-path="url(#round)">
<rect width="140" height="140" fill="@BG@"/><rect width="140" height="140" fill="url(#bg)"/>
@BACKHAIR@
<path d="M18 150 C20 112 44 98 70 98 C96 98 120 112 122 150 Z" fill="@SHIRT@"/>
<path d="M56 99 C60 110 80 110 84 99" fill="#ffffff" fill-opacity="0.35"/>
<rect x="61" y="84" width="18" height="18" rx="6" fill="@SKIN@"/>
<ellipse cx="70" cy="64" rx="29" ry="31" fill="@SKIN@"/>
<circle cx="59" cy="66" r="3.6" fill="#2a2a2a"/><circle cx="81" cy="66" r="3.6" fill="#2a2a2a"/>
<circle cx="60.2" cy="64.8" r="1.1" fill="#ffffff"/><circle cx="82.2" cy="64.8" r="1.1" fill="#ffffff"/>
<circle cx="53" cy="76" r="5" fill="#f08a7a" fill-opacity="0.35"/><circle cx="87" cy="76" r="5" fill="#f08a7a" fill-opacity="0.35"/>
<path d="M61 79 C66 85 74 85 79 79" fill="none" stroke="#6a3a2a" stroke-width="2.6" stroke-linecap="round"/>
@FRONTHAIR@
</g>
</svg>
]=])
endforeach()

# A family member that is no longer made must not linger in the atlases.
get_property(written GLOBAL PROPERTY ART_GENERATED_FILES)
file(GLOB_RECURSE lingering ${ART_GEN}/*.svg)
foreach(old IN LISTS lingering)
  if(NOT old IN_LIST written)
    file(REMOVE ${old})
  endif()
endforeach()
