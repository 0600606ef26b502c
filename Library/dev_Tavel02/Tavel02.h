// Brenlo sample register header: sample data, not a vendor file; the addresses are placeholders.
// Keil C51 syntax. Declares every register the generated code of Tavel02 writes or reads.
#ifndef TAVEL02_H
#define TAVEL02_H

#include <intrins.h>

// ---- core registers ----------------------------------------------------------------------
sfr P0        = 0x80;
sfr SP        = 0x81;
sfr DPL       = 0x82;
sfr DPH       = 0x83;
sfr PCON      = 0x87;
sfr P1        = 0x90;
sfr P2        = 0xA0;
sfr IE        = 0xA8;
sfr P3        = 0xB0;
sfr PSW       = 0xD0;
sfr ACC       = 0xE0;
sfr B         = 0xF0;

// ---- ports (placeholders) ---------------------------------------------------
sfr P4        = 0x84;
sfr P5        = 0x85;
sfr P0IO      = 0x86;
sfr P0PU      = 0x88;
sfr P0OD      = 0x89;
sfr P0DB      = 0x8A;
sfr P1IO      = 0x8B;
sfr P1PU      = 0x8C;
sfr P1OD      = 0x8D;
sfr P1DB      = 0x8E;
sfr P2IO      = 0x8F;
sfr P2PU      = 0x91;
sfr P2OD      = 0x92;
sfr P2DB      = 0x93;
sfr P3IO      = 0x94;
sfr P3PU      = 0x95;
sfr P3OD      = 0x96;
sfr P3DB      = 0x97;
sfr P4IO      = 0x98;
sfr P4PU      = 0x99;
sfr P4OD      = 0x9A;
sfr P4DB      = 0x9B;
sfr P5IO      = 0x9C;
sfr P5PU      = 0x9D;
sfr P5OD      = 0x9E;
sfr P5DB      = 0x9F;
sfr PSR2      = 0xA1;

// ---- clock and interrupt enables (placeholders) -----------------------------
sfr SCCR      = 0xA2;
sfr PLLCR     = 0xA3;
sfr IE0       = 0xA4;
sfr IE1       = 0xA5;
sfr IE2       = 0xA6;
sfr IE3       = 0xA7;
sfr IE4       = 0xA9;

// ---- A/D converter (placeholders) -------------------------------------------
sfr ADCM      = 0xAA;
sfr ADCM2     = 0xAB;
sfr ADCSH     = 0xAC;
sfr ADCR      = 0xAD;

// ---- basic interval timer and buzzer (placeholders) -------------------------
sfr BCCR      = 0xAE;
sfr BUZCR     = 0xAF;
sfr BUZDR     = 0xB1;

// ---- external interrupts and external LVI (placeholders) --------------------
sfr EIEDGE    = 0xB2;
sfr EIPOLA    = 0xB3;
sfr EIBOTH    = 0xB4;
sfr EIFLAG    = 0xB5;
sfr EIENAB    = 0xB6;
sfr EXTLVIC   = 0xB7;

// ---- I2C (placeholders) -----------------------------------------------------
sfr I2CSCLLR0 = 0xB8;
sfr I2CSCLHR0 = 0xB9;
sfr I2CMR0    = 0xBA;
sfr I2CSCLLR1 = 0xBB;
sfr I2CSCLHR1 = 0xBC;
sfr I2CMR1    = 0xBD;
sfr I2CSAR00  = 0xBE;
sfr I2CSAR01  = 0xBF;
sfr I2CSAR10  = 0xC0;
sfr I2CSAR11  = 0xC1;

// ---- SPI (placeholders) -----------------------------------------------------
sfr SPICR0    = 0xC2;
sfr SPISR0    = 0xC3;

// ---- timers 0 and 1 (placeholders) ------------------------------------------
sfr T0CR      = 0xC4;
sfr T0DR      = 0xC5;
sfr T1CR      = 0xC6;
sfr T1DR      = 0xC7;
sfr T1PWHR    = 0xC8;
sfr T1PPR     = 0xC9;
sfr T1PDR     = 0xCA;

// ---- timers 2 to 4 (placeholders) -------------------------------------------
sfr T2CR      = 0xCB;
sfr T2CR1     = 0xCC;
sfr T2DRL     = 0xCD;
sfr T2DRH     = 0xCE;
sfr PWM2LPR   = 0xCF;
sfr PWM2HPR   = 0xD1;
sfr PWM2LDR   = 0xD2;
sfr PWM2HDR   = 0xD3;
sfr T3CR      = 0xD4;
sfr T3CR1     = 0xD5;
sfr T3DRL     = 0xD6;
sfr T3DRH     = 0xD7;
sfr PWM3LPR   = 0xD8;
sfr PWM3HPR   = 0xD9;
sfr PWM3LDR   = 0xDA;
sfr PWM3HDR   = 0xDB;
sfr T4CR      = 0xDC;
sfr T4CR1     = 0xDD;
sfr T4DRL     = 0xDE;
sfr T4DRH     = 0xDF;
sfr PWM4LPR   = 0xE1;
sfr PWM4HPR   = 0xE2;
sfr PWM4LDR   = 0xE3;
sfr PWM4HDR   = 0xE4;

// ---- UART (placeholders) ----------------------------------------------------
sfr UCTRL01   = 0xE5;
sfr UCTRL02   = 0xE6;
sfr UCTRL03   = 0xE7;
sfr UBAUD0    = 0xE8;
sfr USTAT0    = 0xE9;
sfr UDATA0    = 0xEA;
sfr UCTRL11   = 0xEB;
sfr UCTRL12   = 0xEC;
sfr UCTRL13   = 0xED;
sfr UBAUD1    = 0xEE;
sfr USTAT1    = 0xEF;
sfr UDATA1    = 0xF1;

// ---- watchdog and watch timer (placeholders) --------------------------------
sfr WDTR      = 0xF2;
sfr WDTMR     = 0xF3;
sfr WTMR      = 0xF4;
sfr WTR       = 0xF5;

// ---- IR receiver (placeholders) ---------------------------------------------
sfr IRC_PRES0 = 0xF6;
sfr IRC_PRES1 = 0xF7;
sfr IRC_FRMP0 = 0xF8;
sfr IRC_FRMP1 = 0xF9;
sfr IRC_CONF  = 0xFA;

// ---- bits --------------------------------------------------------------------------------
sbit EA      = IE^7;

// ---- interrupt enable helpers used by the generated main() ------------------------------
#define cli()   EA = 0
#define sei()   EA = 1

#endif
