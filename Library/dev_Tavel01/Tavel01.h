// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of Tavel01 writes or reads.
#ifndef TAVEL01_H
#define TAVEL01_H

// ---- core registers ----------------------------------------------------------------------
sfr P0      = 0x80;
sfr SP      = 0x81;
sfr DPL     = 0x82;
sfr DPH     = 0x83;
sfr PCON    = 0x87;
sfr P1      = 0x90;
sfr P2      = 0xA0;
sfr IE      = 0xA8;
sfr IP      = 0xB8;
sfr PSW     = 0xD0;
sfr ACC     = 0xE0;
sfr B       = 0xF0;

// ---- clock (placeholders) -----------------------------------------------------------------
sfr SCCR    = 0x84;

// ---- ports (placeholders) -----------------------------------------------------------------
sfr P0IO    = 0x85;
sfr P0PU    = 0x86;
sfr P0OD    = 0x88;
sfr P1IO    = 0x89;
sfr P1PU    = 0x8A;
sfr P1OD    = 0x8B;
sfr P2IO    = 0x8C;
sfr P2PU    = 0x8D;
sfr P2OD    = 0x8E;
sfr PSR0    = 0x8F;
sfr PSR2    = 0x91;
sfr PSR3    = 0x92;
sfr PSRPWM  = 0x93;
sfr PCI1    = 0x94;

// ---- interrupt enable (placeholders) ------------------------------------------------------
sfr IE1     = 0x95;

// ---- A/D converter (placeholders) ---------------------------------------------------------
sfr ADCM    = 0x96;
sfr ADCM1   = 0x97;
sfr ADCRH   = 0x98;
sfr ADCRL   = 0x99;

// ---- basic interval timer, brown-out detector, watchdog (placeholders) --------------------
sfr BCCR    = 0x9A;
sfr LVIR    = 0x9B;
sfr WDTR    = 0x9C;
sfr WDTMR   = 0x9D;

// ---- external interrupts (placeholders) ---------------------------------------------------
sfr EIEDGE  = 0x9E;
sfr EIPOLA  = 0x9F;
sfr EIBOTH  = 0xA1;
sfr EIFLAG  = 0xA2;
sfr EIENAB  = 0xA3;

// ---- Timer/Capture/PWM 0 (placeholders) ---------------------------------------------------
sfr T0CR    = 0xA4;
sfr T0CR1   = 0xA5;
sfr T0DRH   = 0xA6;
sfr T0DRL   = 0xA7;
sfr PWM0PRH = 0xA9;
sfr PWM0PRL = 0xAA;
sfr PWM0DRH = 0xAB;
sfr PWM0DRL = 0xAC;

// ---- Timer/Capture/PWM 1 (placeholders) ---------------------------------------------------
sfr T1CR    = 0xAD;
sfr T1CR1   = 0xAE;
sfr T1DRH   = 0xAF;
sfr T1DRL   = 0xB0;
sfr PWM1PRH = 0xB1;
sfr PWM1PRL = 0xB2;
sfr PWM1DRH = 0xB3;
sfr PWM1DRL = 0xB4;

// ---- bits --------------------------------------------------------------------------------
sbit P00     = P0^0;
sbit P01     = P0^1;
sbit P02     = P0^2;
sbit P03     = P0^3;
sbit P04     = P0^4;
sbit P05     = P0^5;
sbit P06     = P0^6;
sbit P07     = P0^7;
sbit P10     = P1^0;
sbit P11     = P1^1;
sbit P12     = P1^2;
sbit P13     = P1^3;
sbit P14     = P1^4;
sbit P15     = P1^5;
sbit P16     = P1^6;
sbit P17     = P1^7;
sbit P20     = P2^0;
sbit P21     = P2^1;
sbit P22     = P2^2;
sbit P23     = P2^3;
sbit P24     = P2^4;
sbit P25     = P2^5;
sbit P26     = P2^6;
sbit P27     = P2^7;
sbit EA      = IE^7;

// ---- interrupt enable helpers used by the generated main() ------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
