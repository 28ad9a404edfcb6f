# Remote content built from committed sources: the theme events (one folder per event,
# remote-src/<Name>ThemeEvent/) become bundles in ${CMAKE_BINARY_DIR}/remote-content/, which
# `spades-content-server publish --bundle build/remote-content` puts on a content server. They are not
# packaged with the game: it receives them from the server.
#
# An event folder holds the bundle's files as they are (Configs/ThemeEventConfig.csv, the event's text
# region), and art/: picture/<file>.svg rendered to <Name>ThemeEvent/Textures/<file> (".jpg" as JPEG),
# atlas/*.svg packed into <Name>ThemeEvent/Textures/ThemeEventAtlas (meta.json gives nine-slice borders).
# Included by assets/CMakeLists.txt, which defines spades_render_svg.
set(REMOTE_SRC ${CMAKE_CURRENT_SOURCE_DIR}/remote-src)
set(REMOTE_OUT ${CMAKE_BINARY_DIR}/remote-content)
set(remote_outputs)

file(GLOB event_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${REMOTE_SRC}/*ThemeEvent)
foreach(dir IN LISTS event_dirs)
  if(NOT IS_DIRECTORY ${dir})
    continue()
  endif()
  get_filename_component(folder ${dir} NAME)
  string(REGEX REPLACE "ThemeEvent$" "" event ${folder})
  string(TOLOWER ${event} event_lower)
  set(stage ${CMAKE_BINARY_DIR}/remote-work/${folder})
  set(textures ${stage}/${folder}/Textures)
  set(parts)

  # Files taken as they are.
  file(GLOB_RECURSE plain CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE ${dir} ${dir}/*)
  foreach(rel IN LISTS plain)
    if(rel MATCHES "^art/")
      continue()
    endif()
    add_custom_command(OUTPUT ${stage}/${rel}
      COMMAND ${CMAKE_COMMAND} -E copy ${dir}/${rel} ${stage}/${rel}
      DEPENDS ${dir}/${rel} VERBATIM)
    list(APPEND parts ${stage}/${rel})
  endforeach()

  # Pictures.
  file(GLOB pictures CONFIGURE_DEPENDS ${dir}/art/picture/*.svg)
  foreach(svg IN LISTS pictures)
    get_filename_component(name ${svg} NAME)
    string(REGEX REPLACE "\\.svg$" "" name ${name})
    if(name MATCHES "\\.jpg$")
      set(png ${CMAKE_BINARY_DIR}/remote-work/${folder}-art/${name}.png)
      spades_render_svg(${svg} ${png})
      add_custom_command(OUTPUT ${textures}/${name}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${textures}
        COMMAND spades-atlas jpeg ${png} ${textures}/${name} 88
        DEPENDS spades-atlas ${png} VERBATIM)
    else()
      spades_render_svg(${svg} ${textures}/${name})
    endif()
    list(APPEND parts ${textures}/${name})
  endforeach()

  # The decoration atlas.
  file(GLOB sprites CONFIGURE_DEPENDS ${dir}/art/atlas/*.svg)
  set(pngs)
  foreach(svg IN LISTS sprites)
    get_filename_component(sprite ${svg} NAME_WE)
    set(png ${CMAKE_BINARY_DIR}/remote-work/${folder}-art/atlas/${sprite}.png)
    spades_render_svg(${svg} ${png})
    list(APPEND pngs ${png})
  endforeach()
  if(pngs)
    add_custom_command(OUTPUT ${textures}/ThemeEventAtlas.png ${textures}/ThemeEventAtlas.json
      COMMAND ${CMAKE_COMMAND} -E make_directory ${textures}
      COMMAND spades-atlas pack --out ${textures}/ThemeEventAtlas --pad 2 --meta ${dir}/art/atlas/meta.json ${pngs}
      DEPENDS spades-atlas ${pngs} ${dir}/art/atlas/meta.json VERBATIM)
    list(APPEND parts ${textures}/ThemeEventAtlas.png ${textures}/ThemeEventAtlas.json)
  endif()

  set(bundle ${REMOTE_OUT}/themeevent_assets_${event_lower}themeevent.bundle)
  add_custom_command(OUTPUT ${bundle}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${REMOTE_OUT}
    COMMAND spades-content-server pack --out ${bundle} --root ${stage}
    DEPENDS spades-content-server ${parts}
    COMMENT "Packing the theme event ${event}" VERBATIM)
  list(APPEND remote_outputs ${bundle})
endforeach()

add_custom_target(spades_remote_content ALL DEPENDS ${remote_outputs})

# The packaged manifest: the bundle check compares against it (the game ships no bundles of its own yet).
set(packaged_manifest ${ASSET_OUT}/Bundles/GooglePlay/asset_bundles.assetbundle)
add_custom_command(OUTPUT ${packaged_manifest}
  COMMAND spades-content-server manifest --out ${packaged_manifest}
  DEPENDS spades-content-server
  COMMENT "Writing the packaged bundle manifest" VERBATIM)
list(APPEND asset_outputs ${packaged_manifest})
