# The program's data that is made at build time rather than kept in data/:
#
#   SiteData/Categories.xml  the category trees of the 25 sites (tools/gen_categories.py)
#   common/CountryList.xml   the countries, from the iso-codes package (tools/gen_countries.py)
#   gfx/no_pix.gif           the gallery's picture for a listing without one, rendered
#                            from tools/flagrender/no_pix.svg by quarn-flagrender
#   sfx/Alarm.wav            the auction alarm's chime, synthesised (tools/gen_alarm_wav.py)
#   quarn_flag_resources     the sites' flags as Qt resources ":/SITE_<id>", rendered from
#                            the iso-flags-svg package by quarn-flagrender
#
# The XML files, the GIF and the WAV land in the program folder beside what
# program_folder copies from data/; data/ must not carry files of the same
# names, or the copy would overwrite what was generated.

find_package(Python3 REQUIRED COMPONENTS Interpreter)

foreach(generated SiteData/Categories.xml common/CountryList.xml gfx/no_pix.gif sfx/Alarm.wav)
  if(EXISTS ${CMAKE_SOURCE_DIR}/data/${generated})
    message(FATAL_ERROR "data/${generated} is generated at build time; remove it from data/")
  endif()
endforeach()

# Category trees -------------------------------------------------------------

set(QUARN_CATEGORIES_XML ${CMAKE_BINARY_DIR}/SiteData/Categories.xml)
add_custom_command(
  OUTPUT ${QUARN_CATEGORIES_XML}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/SiteData
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen_categories.py
          --vocabulary ${CMAKE_SOURCE_DIR}/tools/category_vocabulary.json
          --out ${QUARN_CATEGORIES_XML} --quiet
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_categories.py
          ${CMAKE_SOURCE_DIR}/tools/category_vocabulary.json
  COMMENT "Generating SiteData/Categories.xml"
  VERBATIM)

# Country list ----------------------------------------------------------------

set(QUARN_ISO_CODES_DIR /usr/share/iso-codes/json)
set(QUARN_ISO_LOCALE_DIR /usr/share/locale)
set(QUARN_ISO_3166 ${QUARN_ISO_CODES_DIR}/iso_3166-1.json)
set(QUARN_ISO_3166_DE ${QUARN_ISO_LOCALE_DIR}/de/LC_MESSAGES/iso_3166-1.mo)
foreach(input ${QUARN_ISO_3166} ${QUARN_ISO_3166_DE})
  if(NOT EXISTS ${input})
    message(FATAL_ERROR "${input} not found: install the package iso-codes (scripts/bootstrap)")
  endif()
endforeach()

set(QUARN_COUNTRY_LIST_XML ${CMAKE_BINARY_DIR}/common/CountryList.xml)
add_custom_command(
  OUTPUT ${QUARN_COUNTRY_LIST_XML}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/common
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen_countries.py
          --iso-codes ${QUARN_ISO_CODES_DIR} --locale-dir ${QUARN_ISO_LOCALE_DIR}
          --out ${QUARN_COUNTRY_LIST_XML}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_countries.py ${QUARN_ISO_3166} ${QUARN_ISO_3166_DE}
  COMMENT "Generating common/CountryList.xml"
  VERBATIM)

# The picture renderer -------------------------------------------------------

# quarn-flagrender is a build tool, kept in tools/ of the build folder rather
# than beside the program; so are the flags it renders for the resources.
add_executable(quarn-flagrender ${CMAKE_SOURCE_DIR}/tools/flagrender/main.cpp)
set_target_properties(quarn-flagrender PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools
                                                  AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
# libvips writes the GIFs.
target_link_libraries(quarn-flagrender PRIVATE Qt6::Gui Qt6::Svg PkgConfig::VIPS)

# The gallery's placeholder picture -----------------------------------------

# galleryTemplate.html (in common/) shows "../gfx/no_pix.gif" for a listing
# without a picture; the cells it is centred in are 120 x 90 or larger.
set(QUARN_NO_PIX_SVG ${CMAKE_SOURCE_DIR}/tools/flagrender/no_pix.svg)
set(QUARN_NO_PIX_GIF ${CMAKE_BINARY_DIR}/gfx/no_pix.gif)
add_custom_command(
  OUTPUT ${QUARN_NO_PIX_GIF}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/gfx
  COMMAND quarn-flagrender --size 120x90 ${QUARN_NO_PIX_SVG} ${QUARN_NO_PIX_GIF}
  DEPENDS quarn-flagrender ${QUARN_NO_PIX_SVG}
  COMMENT "Rendering gfx/no_pix.gif"
  VERBATIM)

# The alarm's default sound (section "Alarm", WaveFile).
set(QUARN_ALARM_WAV ${CMAKE_BINARY_DIR}/sfx/Alarm.wav)
add_custom_command(
  OUTPUT ${QUARN_ALARM_WAV}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/sfx
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/gen_alarm_wav.py --out ${QUARN_ALARM_WAV}
  DEPENDS ${CMAKE_SOURCE_DIR}/tools/gen_alarm_wav.py
  COMMENT "Generating sfx/Alarm.wav"
  VERBATIM)

add_custom_target(quarn_program_data ALL
  DEPENDS ${QUARN_CATEGORIES_XML} ${QUARN_COUNTRY_LIST_XML} ${QUARN_NO_PIX_GIF}
          ${QUARN_ALARM_WAV})
# A program folder is complete only with the generated files.
if(TARGET program_folder)
  add_dependencies(program_folder quarn_program_data)
endif()

# Site flags ------------------------------------------------------------------

set(QUARN_FLAGS_SVG_DIR /usr/share/iso-flags-svg/country-4x3)
if(NOT EXISTS ${QUARN_FLAGS_SVG_DIR}/de.svg)
  message(FATAL_ERROR
    "${QUARN_FLAGS_SVG_DIR} not found: install the package iso-flags-svg (scripts/bootstrap)")
endif()

# Every site but eBay Motors (100), and the country whose flag it shows.
set(QUARN_SITE_FLAGS
  0 us  2 ca  3 gb  15 au  16 at  23 be  71 fr  77 de  101 it  123 be  146 nl  186 es
  193 ch  196 tw  201 hk  203 in  205 ie  207 my  210 ca  211 ph  212 pl  216 sg  218 se  223 cn)

set(QUARN_FLAGS_DIR ${CMAKE_BINARY_DIR}/tools/flags)
set(flag_pngs)
set(flag_svgs)
set(flag_args)
set(pairs ${QUARN_SITE_FLAGS})
while(pairs)
  list(POP_FRONT pairs site country)
  set(svg ${QUARN_FLAGS_SVG_DIR}/${country}.svg)
  set(png ${QUARN_FLAGS_DIR}/SITE_${site}.png)
  if(NOT EXISTS ${svg})
    message(FATAL_ERROR "${svg} not found: the package iso-flags-svg lacks the flag of site ${site}")
  endif()
  list(APPEND flag_svgs ${svg})
  list(APPEND flag_pngs ${png})
  list(APPEND flag_args ${svg} ${png})
  set_source_files_properties(${png} PROPERTIES QT_RESOURCE_ALIAS SITE_${site})
endwhile()
list(REMOVE_DUPLICATES flag_svgs)

add_custom_command(
  OUTPUT ${flag_pngs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUARN_FLAGS_DIR}
  COMMAND quarn-flagrender --size 30x18 ${flag_args}
  DEPENDS quarn-flagrender ${flag_svgs}
  COMMENT "Rendering the site flags"
  VERBATIM)

# A static library whose resources Qt moves into object libraries of their
# own (flag_resource_targets) and links straight into every executable that
# links it, even through another static library such as quarn_gui: the
# resources are there without Q_INIT_RESOURCE.
add_library(quarn_flag_resources STATIC ${CMAKE_SOURCE_DIR}/tools/flagrender/SiteFlags.cpp
                                        ${CMAKE_SOURCE_DIR}/tools/flagrender/SiteFlags.h)
set_target_properties(quarn_flag_resources PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
target_include_directories(quarn_flag_resources PUBLIC ${CMAKE_SOURCE_DIR}/tools/flagrender)
target_link_libraries(quarn_flag_resources PUBLIC Qt6::Core)
qt_add_resources(quarn_flag_resources site_flags
  PREFIX "/"
  FILES ${flag_pngs}
  OUTPUT_TARGETS flag_resource_targets)
# Building the library builds its resources too; they need no moc.
add_dependencies(quarn_flag_resources ${flag_resource_targets})
set_target_properties(${flag_resource_targets} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
