#version 330 core
// Everything here only has to look like a worn analogue set, not model one: each defect is the
// cheapest formula that reads as such at the television's size. The one tie to the sound is the
// sideways wobble, which iMeterLevel (TvMetering's low-end level, about 0 to 1) widens, so the
// picture shakes with the kick and the bass rather than with everything. Sizes below are in
// pixels of the 864 x 486 picture the renderer composes; uv (0, 0) is its bottom-left corner.
in vec2 TexCoord;
out vec4 FragColor;

uniform sampler2D iChannel0;
uniform float iTime;
uniform float iMeterLevel;

// Hand-tuned values, named as knobs so that the look is retuned in one place; what each amounts to:
// Scanlines: 0.65 of a 0.04 swing (2.6 % of full brightness either way), 400 radians over the
// height (64 dark lines, one every 7.6 rows).
const float scanlinesOpt = 0.65;
const float scanlinesScaleOpt = 400.0;
// Sideways wobble, all scaled by horzFuzzOpt: at rest each term moves a row by up to about
// 2.6 pixels; at full level the fine one reaches about 28. The fine one changes about 20 times
// a second, the coarse one drifts over some ten seconds.
const float horzFuzzOpt = 1.5;
const float fineFuzzDisplacementOpt = 0.002;
const float coarseFuzzDisplacementOpt = 0.002;
const float fineFuzzRateOpt = 20.0;
const float coarseFuzzRateOpt = 0.1;
// Static adds up to a fifth of full brightness: it shows on dark pictures and hardly at all on
// bright ones, as on a real set.
const float staticOpt = 0.2;
// The ghost sits 0.005 of the width (about 4 pixels) beside the picture; the two strengths keep
// it faint and leave a flat area at 0.86 of its value: a slightly dim set, not a darker picture.
const float ghostOffsetOpt = -0.005;
const float ghostDivideStrengthOpt = 0.8;
const float ghostSubtractStrengthOpt = 0.14;

// Simplex noise (values within about +-1) drives the wobble: it is smooth along a row's time
// axis, so lines glide sideways instead of jittering, and cheap enough to run twice per pixel.
// The common GLSL version, unchanged.
vec3 mod289 (vec3 x) { return x - floor (x * (1.0 / 289.0)) * 289.0; }
vec2 mod289 (vec2 x) { return x - floor (x * (1.0 / 289.0)) * 289.0; }
vec3 permute (vec3 x) { return mod289 (((x * 34.0) + 1.0) * x); }

float snoise (vec2 v)
{
    const vec4 C = vec4 (0.211324865405187, 0.366025403784439, -0.577350269189626, 0.024390243902439);
    vec2 i = floor (v + dot (v, C.yy));
    vec2 x0 = v - i + dot (i, C.xx);
    vec2 i1 = (x0.x > x0.y) ? vec2 (1.0, 0.0) : vec2 (0.0, 1.0);
    vec4 x12 = x0.xyxy + C.xxzz;
    x12.xy -= i1;
    i = mod289 (i);
    vec3 p = permute (permute (i.y + vec3 (0.0, i1.y, 1.0)) + i.x + vec3 (0.0, i1.x, 1.0));
    vec3 m = max (0.5 - vec3 (dot (x0, x0), dot (x12.xy, x12.xy), dot (x12.zw, x12.zw)), 0.0);
    m = m * m;
    m = m * m;
    vec3 x = 2.0 * fract (p * C.www) - 1.0;
    vec3 h = abs (x) - 0.5;
    vec3 a0 = x - floor (x + 0.5);
    m *= 1.79284291400159 - 0.85373472095314 * (a0 * a0 + h * h);
    vec3 g;
    g.x = a0.x * x0.x + h.x * x0.y;
    g.yz = a0.yz * x12.xz + h.yz * x12.yw;
    return 130.0 * dot (m, g);
}

// The picture minus a faint copy of itself taken ghostOffsetOpt along the row: the echo of a
// signal that also reaches the aerial by a longer way, as a dark fringe beside every edge.
vec3 ghostSubtract (vec2 uv)
{
    return texture (iChannel0, uv).rgb
         - ghostSubtractStrengthOpt * texture (iChannel0, uv - vec2 (ghostOffsetOpt, 0.0)).rgb;
}

// A divide blend of that fringe over the picture, clamped, so the ghost shows at edges only and
// flat areas keep their colour (at 0.86 of their value).
vec3 ghosted (vec2 uv)
{
    vec3 base = ghostSubtract (uv);
    vec3 offset = ghostSubtract (uv + vec2 (ghostOffsetOpt, 0.0));
    vec3 blend = offset * ghostDivideStrengthOpt + (1.0 - ghostDivideStrengthOpt);
    vec3 divide = clamp (blend / base, 0.0, 1.0);
    return divide * offset;
}

// Static: 0 to 1, different for every pixel and frame, from nested fract()s rather than a
// texture of noise, so nothing has to be uploaded. The two divisors are kept off zero: a zero
// there gives 0 in the limit but NaN in floating point, which would blank the pixel (or the
// whole frame when iTime is a multiple of 100).
float noise (vec2 pos, float evolve)
{
    float e = fract (evolve * 0.01);
    float cx = pos.x * e;
    float cy = max (pos.y * e, 1e-7);
    float inner = fract (fract (((cx * 2.4) / cy) * 23.0 + pow (abs (cy / 22.4), 3.3))
                         * fract (cx * evolve / pow (abs (cy), 0.05)));
    return fract (23.0 * fract (2.0 / max (inner, 1e-7)));
}

void main()
{
    vec2 uv = TexCoord;

    // The offsets depend on the row and the time only, so whole lines move sideways together, as
    // on a set with a weak horizontal sync; only the fast one follows the music.
    float fine = snoise (vec2 (iTime * fineFuzzRateOpt, uv.y * 80.0))
               * (fineFuzzDisplacementOpt + iMeterLevel * 0.02);
    float coarse = snoise (vec2 (iTime * coarseFuzzRateOpt, uv.y * 25.0)) * coarseFuzzDisplacementOpt;
    float xOffset = (fine + coarse) * horzFuzzOpt;

    vec3 colour = ghosted (vec2 (uv.x + xOffset, uv.y));
    colour += noise (uv, iTime) * staticOpt;
    colour -= sin (uv.y * scanlinesScaleOpt) * 0.04 * scanlinesOpt;

    FragColor = vec4 (colour, 1.0);
}
