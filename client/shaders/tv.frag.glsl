#version 330 core
// Placeholder: shows the composed picture unchanged. The analogue-television effect replaces it.
in vec2 TexCoord;
out vec4 FragColor;

uniform sampler2D iChannel0;
uniform float iTime;
uniform float iMeterLevel;

void main()
{
    FragColor = vec4 (texture (iChannel0, TexCoord).rgb, 1.0);
}
