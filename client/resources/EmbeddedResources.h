#pragma once

/** Files compiled into the plug-in (assets/ and client/shaders, by cmake/Resources.cmake), so
    that a bundle copied anywhere still has its window; only the scene pictures, far too many to
    carry in the binary, are files beside it. Names are the file's folder, name and extension, so
    a file's array can be found without a table. Each array ends in one zero byte that its
    `_size` does not count, so a shader source goes to the compiler as it is, without a copy.
    No picture is decoded when the module loads (hosts load plug-ins to scan them, and most loads
    never open a window): each picture is decoded with juce::ImageFileFormat::loadFrom
    (data, size) by whoever shows it. */

// Pictures: JPEG sprite sheets are one column of equal frames, frame 0 at the top.
// clang-format off
extern const unsigned char assets_background_jpg[];                     // 1920 x 1080
extern const int assets_background_jpg_size;
extern const unsigned char assets_dial_1_spritesheet_jpg[];              // 50 x 263 x 193, main_1
extern const int assets_dial_1_spritesheet_jpg_size;
extern const unsigned char assets_dial_2_spritesheet_jpg[];              // 50 x 249 x 200, main_2
extern const int assets_dial_2_spritesheet_jpg_size;
extern const unsigned char assets_dial_3_spritesheet_jpg[];              // 50 x 251 x 198, main_3
extern const int assets_dial_3_spritesheet_jpg_size;
extern const unsigned char assets_dial_4_spritesheet_jpg[];              // 25 x 111 x 117, delay length
extern const int assets_dial_4_spritesheet_jpg_size;
extern const unsigned char assets_dial_5_spritesheet_jpg[];              // 25 x 103 x 143, d_stereo_width
extern const int assets_dial_5_spritesheet_jpg_size;
extern const unsigned char assets_dial_6_spritesheet_jpg[];              // 25 x 101 x 143, d_high_pass_cutoff
extern const int assets_dial_6_spritesheet_jpg_size;
extern const unsigned char assets_dial_7_spritesheet_jpg[];              // 25 x 135 x 118, c_threshold
extern const int assets_dial_7_spritesheet_jpg_size;
extern const unsigned char assets_dial_8_spritesheet_jpg[];              // 25 x 134 x 137, trim
extern const int assets_dial_8_spritesheet_jpg_size;
extern const unsigned char assets_dial_9_spritesheet_jpg[];              // 25 x 108 x 143, d_wet_level
extern const int assets_dial_9_spritesheet_jpg_size;

// Buttons: frames on, on + pressed, off + pressed, off (the eject button: normal, hover, pressed).
extern const unsigned char assets_button_1_spritesheet_jpg[];            // 4 x 71 x 59, r_bypass
extern const int assets_button_1_spritesheet_jpg_size;
extern const unsigned char assets_button_2_spritesheet_jpg[];            // 4 x 77 x 59, p_bypass
extern const int assets_button_2_spritesheet_jpg_size;
extern const unsigned char assets_button_3_spritesheet_jpg[];            // 4 x 75 x 59, d_bypass
extern const int assets_button_3_spritesheet_jpg_size;
extern const unsigned char assets_button_4_spritesheet_jpg[];            // 4 x 76 x 59, c_bypass
extern const int assets_button_4_spritesheet_jpg_size;
extern const unsigned char assets_button_5_spritesheet_jpg[];            // 4 x 77 x 59, mc_bypass
extern const int assets_button_5_spritesheet_jpg_size;
extern const unsigned char assets_button_6_spritesheet_jpg[];            // 4 x 114 x 39, c_auto_threshold
extern const int assets_button_6_spritesheet_jpg_size;
extern const unsigned char assets_button_7_spritesheet_jpg[];            // 4 x 75 x 55, scope "Pre"
extern const int assets_button_7_spritesheet_jpg_size;
extern const unsigned char assets_button_8_spritesheet_jpg[];            // 4 x 75 x 55, scope "Post"
extern const int assets_button_8_spritesheet_jpg_size;
extern const unsigned char assets_button_9_spritesheet_jpg[];            // 4 x 72 x 38, "Simple"
extern const int assets_button_9_spritesheet_jpg_size;
extern const unsigned char assets_button_10_spritesheet_jpg[];           // 4 x 69 x 38, "Two-Tap"
extern const int assets_button_10_spritesheet_jpg_size;
extern const unsigned char assets_button_11_spritesheet_jpg[];           // 4 x 71 x 38, "Simple (early)"
extern const int assets_button_11_spritesheet_jpg_size;
extern const unsigned char assets_button_12_spritesheet_jpg[];           // 4 x 71 x 38, "Ping-Pong"
extern const int assets_button_12_spritesheet_jpg_size;
extern const unsigned char assets_button_13_spritesheet_jpg[];           // 4 x 111 x 38, d_bpm_sync
extern const int assets_button_13_spritesheet_jpg_size;
extern const unsigned char assets_button_14_spritesheet_jpg[];           // 4 x 91 x 35, phaser upwards
extern const int assets_button_14_spritesheet_jpg_size;
extern const unsigned char assets_button_15_spritesheet_jpg[];           // 4 x 119 x 34, phaser downwards
extern const int assets_button_15_spritesheet_jpg_size;
extern const unsigned char assets_button_17_spritesheet_jpg[];           // 3 x 72 x 67, eject
extern const int assets_button_17_spritesheet_jpg_size;
extern const unsigned char assets_button_18_spritesheet_jpg[];           // 4 x 108 x 33, soft_mode
extern const int assets_button_18_spritesheet_jpg_size;

// Disc and meters.
extern const unsigned char assets_disk_spritesheet_jpg[];                // 60 x 275 x 594
extern const int assets_disk_spritesheet_jpg_size;
extern const unsigned char assets_compression_meter_spritesheet_jpg[];   // 12 x 37 x 176, frame k: k LEDs lit
extern const int assets_compression_meter_spritesheet_jpg_size;
extern const unsigned char assets_left_output_meter_spritesheet_jpg[];   // 17 x 244 x 30
extern const int assets_left_output_meter_spritesheet_jpg_size;
extern const unsigned char assets_right_output_meter_spritesheet_jpg[];  // 17 x 244 x 31
extern const int assets_right_output_meter_spritesheet_jpg_size;

// PNG pictures.
extern const unsigned char assets_screen_overlay_png[];                  // 868 x 513, RGBA 16 bit
extern const int assets_screen_overlay_png_size;
extern const unsigned char assets_loading_screen_png[];                  // 360 x 203, RGB
extern const int assets_loading_screen_png_size;
extern const unsigned char assets_insert_disc_png[];                     // 360 x 203, RGB
extern const int assets_insert_disc_png_size;
// clang-format on

// The same pictures at double density ("name@2x.ext" in assets/): every picture above drawn with
// twice the pixels in each direction, for screens with two or more physical pixels per logical
// pixel. Same frame counts, each frame twice the width and height. The disc sheet would be taller
// than a JPEG may be, so it comes in two slices of 30 frames each.
extern const unsigned char assets_background_2x_jpg[];
extern const int assets_background_2x_jpg_size;
extern const unsigned char assets_dial_1_spritesheet_2x_jpg[];
extern const int assets_dial_1_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_2_spritesheet_2x_jpg[];
extern const int assets_dial_2_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_3_spritesheet_2x_jpg[];
extern const int assets_dial_3_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_4_spritesheet_2x_jpg[];
extern const int assets_dial_4_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_5_spritesheet_2x_jpg[];
extern const int assets_dial_5_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_6_spritesheet_2x_jpg[];
extern const int assets_dial_6_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_7_spritesheet_2x_jpg[];
extern const int assets_dial_7_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_8_spritesheet_2x_jpg[];
extern const int assets_dial_8_spritesheet_2x_jpg_size;
extern const unsigned char assets_dial_9_spritesheet_2x_jpg[];
extern const int assets_dial_9_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_1_spritesheet_2x_jpg[];
extern const int assets_button_1_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_2_spritesheet_2x_jpg[];
extern const int assets_button_2_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_3_spritesheet_2x_jpg[];
extern const int assets_button_3_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_4_spritesheet_2x_jpg[];
extern const int assets_button_4_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_5_spritesheet_2x_jpg[];
extern const int assets_button_5_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_6_spritesheet_2x_jpg[];
extern const int assets_button_6_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_7_spritesheet_2x_jpg[];
extern const int assets_button_7_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_8_spritesheet_2x_jpg[];
extern const int assets_button_8_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_9_spritesheet_2x_jpg[];
extern const int assets_button_9_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_10_spritesheet_2x_jpg[];
extern const int assets_button_10_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_11_spritesheet_2x_jpg[];
extern const int assets_button_11_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_12_spritesheet_2x_jpg[];
extern const int assets_button_12_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_13_spritesheet_2x_jpg[];
extern const int assets_button_13_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_14_spritesheet_2x_jpg[];
extern const int assets_button_14_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_15_spritesheet_2x_jpg[];
extern const int assets_button_15_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_17_spritesheet_2x_jpg[];
extern const int assets_button_17_spritesheet_2x_jpg_size;
extern const unsigned char assets_button_18_spritesheet_2x_jpg[];
extern const int assets_button_18_spritesheet_2x_jpg_size;
extern const unsigned char assets_disk_spritesheet_slice1_2x_jpg[];
extern const int assets_disk_spritesheet_slice1_2x_jpg_size;
extern const unsigned char assets_disk_spritesheet_slice2_2x_jpg[];
extern const int assets_disk_spritesheet_slice2_2x_jpg_size;
extern const unsigned char assets_compression_meter_spritesheet_2x_jpg[];
extern const int assets_compression_meter_spritesheet_2x_jpg_size;
extern const unsigned char assets_left_output_meter_spritesheet_2x_jpg[];
extern const int assets_left_output_meter_spritesheet_2x_jpg_size;
extern const unsigned char assets_right_output_meter_spritesheet_2x_jpg[];
extern const int assets_right_output_meter_spritesheet_2x_jpg_size;
extern const unsigned char assets_screen_overlay_2x_png[];
extern const int assets_screen_overlay_2x_png_size;
extern const unsigned char assets_loading_screen_2x_png[];
extern const int assets_loading_screen_2x_png_size;
extern const unsigned char assets_insert_disc_2x_png[];
extern const int assets_insert_disc_2x_png_size;

// Sound: the logo as a stereo signal (WAV, PCM 16 bit, 48 kHz, 200192 frames). Fed to the
// vectorscope after a scene change in place of the audio, it is drawn by the same dots as the
// music, so the figure needs no drawing code of its own.
extern const unsigned char assets_vectorscope_logo_wav[];
extern const int assets_vectorscope_logo_wav_size;

// Fonts.
extern const unsigned char assets_SourceCodeProRegular_ttf[];
extern const int assets_SourceCodeProRegular_ttf_size;
extern const unsigned char assets_boxicons_ttf[];
extern const int assets_boxicons_ttf_size;

// Built-in shader sources (GLSL 3.30 core), zero-terminated.
extern const char shaders_tv_vert_glsl[];
extern const int shaders_tv_vert_glsl_size;
extern const char shaders_tv_frag_glsl[];
extern const int shaders_tv_frag_glsl_size;
